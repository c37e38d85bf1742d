#pragma once
// DoorState: the one record of the door library: the caller, the line, the clock, the BBS, the
// local screen and the input settings. Numbers the library keeps as 32-bit floats holding whole
// values; flags mirroring the BBS's switches are -1/0, the door's own are 1/0.
#include <cstdint>
#include <string>

#include "door/fixed_text.h"

namespace lk {

struct CallerRecord {
    FixedText<24> city;
    FixedText<12> password;
    FixedText<13> dataPhone;
    FixedText<13> homePhone;
    FixedText<20> lastDateOn;
    FixedText<5> lastTimeOn;
    FixedText<1> expertFlag;
    FixedText<5> protocol;
    FixedText<10> callInfoLine21;
    int32_t securityLevel = 0;
    int16_t timesOn = 0;
    int16_t pageLength = 0;
    int16_t uploadCount = 0;
    int16_t downloadCount = 0;
    double bytesLeft = 0;
    int16_t callInfoLine9 = 0;
    FixedText<20> expireText;
    FixedText<50> conferences;
    double downloadK = 0;
    double uploadBytes = 0;
    FixedText<5> logonTime;
    int16_t conferenceNumber = 0;
    int32_t lastMessageRead = 0;
    int16_t callInfoLine13 = 0;
    double callInfoLine14 = 0;
    int16_t callInfoLine24 = 0;
    double byteLimit = 0;
    FixedText<10> expirationDate;
};

struct DoorState {
    std::string dropFilePath;
    std::string boardName;
    std::string sysopFirstName;
    std::string sysopLastName;
    std::string sysopFullName;
    std::string bbsType = "PCB14";
    float networkMode = 0;
    std::string programTitle;
    std::string programVersion;
    std::string userName;
    std::string userFirstName;
    float nodeNumber = 0;
    float userRecordNumber = 0;
    float graphicsMode = 0;
    // Set where the caller picks the graphics in this call: only then does the write-back tell
    // the BBS graphicsMode. A program that forces ANSI for its own screens leaves it clear, and
    // the BBS gets back the graphics its drop file gave.
    bool callerChoseGraphics = false;
    int32_t portSpeed = 0;
    int32_t lockedSpeed = 0;
    float commPort = 0;
    float dataBits = 0;
    float minutesAtEntry = 0;
    float logoffMinute = 0;
    float minutesLeft = 0;
    float timeAdjustment = 0;
    std::string entryTime;
    float displayOn = 0;
    float printerOn = 0;
    float pageBell = 0;
    float callerAlarm = 0;
    float sysopNext = 0;
    float exitToDos = 0;
    int16_t activeWindow = 0;
    // A segment: B000h or B800h, kept unsigned so it reads as the address it is.
    uint16_t videoSegment = 0;
    float remoteOnly = 0;
    float currentForeground = 0;
    float currentBackground = 0;
    float defaultForeground = 0;
    std::string allowedChars;
    std::string allAllowedChars;
    std::string inputEchoMask;
    float keyboardTimeout = 0;
    float moreInputMode = 0;
    std::string lastInput;
    float holdInputLine = 0;
    float echoOff = 0;
    std::string outputGuard;
    float lastTimeWarning = 0;
    std::string utilityCommand;
    std::string utilityInput;
    std::string utilityOutput;
    std::string fileNotFoundText;
    float busyFileCreated = 0;
    std::string busyFileName;
    CallerRecord caller;

    // The door configuration file, left open by start-up after its line 4 (0: not open).
    int configFile = 0;
    // The day (days since 1970-01-01) whose midnight logoffMinute counts from; 0 until the caller's
    // clock starts. It lets a call that runs past midnight keep counting down.
    int32_t callDay = 0;
    // The UTF8 option: the caller's terminal takes UTF-8, so the line of the door's port turns
    // the CP437 bytes into it and back.
    bool utf8Caller = false;
    // The person at the local console is the sysop, so its function and Alt keys act (the shell,
    // chat, the return to the board, the switches). Set by a local log-on, and in a door run only
    // where the console is a terminal of its own apart from the caller: under a host that runs
    // the door on the caller's pty or socket the console's keys are the caller's, and no key of
    // theirs may reach the sysop's shell.
    bool sysopAtConsole = false;
};

// The one DoorState of the process.
DoorState& door();
// Tests: back to the initial values.
void resetDoorState();

}  // namespace lk
