#include "door/locallogon.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "door/hostmessages.h"
#include "door/startup.h"
#include "output/localwindow.h"
#include "platform/runtime/pc.h"

namespace lk {

namespace {

constexpr size_t kLongestAnswer = 255;
constexpr const char* kNoAnswer = "No answer from the keyboard: local log-on given up";

// int 16h: AH=01h looks (zero flag set when the buffer is empty), AH=00h takes the key.
bool keyWaiting() {
    pc::Regs regs;
    regs.setAh(0x01);
    pc::intr(0x16, regs);
    return (regs.flags & pc::kZeroFlag) == 0;
}

uint16_t takeKey() {
    pc::Regs regs;
    regs.setAh(0x00);
    pc::intr(0x16, regs);
    return regs.ax;
}

// With no terminal the answers come from standard input; when that has run dry no key can come,
// so a question left unanswered for the keyboard time-out ends the start instead of waiting on,
// and at once when standard input has ended (a scheduled LOCAL run with no answers).
void checkUnanswered(double askedAt) {
    if (!pc::consoleHeadless()) return;
    double now = std::floor(pc::timer());
    if (now < askedAt) now += 86400;
    if (now - askedAt < door().keyboardTimeout && !pc::consoleKeysEnded()) return;
    SetLocalColor(12, 0);
    LocalWrite("", 1);
    LocalWrite(kNoAnswer, 1);
    copyToHostLog(kNoAnswer);
    abortStart();
}

// One typed line from the local keyboard, echoed in the current colour: Enter ends it, Backspace
// takes back the last character, extended and control keys are passed over.
std::string typedLine() {
    std::string line;
    double lastKeyAt = std::floor(pc::timer());
    for (;;) {
        if (!keyWaiting()) {
            checkUnanswered(lastKeyAt);
            pc::idle();
            continue;
        }
        lastKeyAt = std::floor(pc::timer());
        uint16_t key = takeKey();
        uint8_t ch = key & 0xFF;
        if (ch == 13) break;
        if (ch == 8) {
            if (!line.empty()) {
                line.pop_back();
                LocalWrite("\b \b", 0);
            }
            continue;
        }
        if (ch < 32 || ch == 0xE0 || line.size() >= kLongestAnswer) continue;
        line += static_cast<char>(ch);
        LocalWrite(std::string(1, static_cast<char>(ch)), 0);
    }
    LocalWrite("", 1);
    return line;
}

// The answer read as an item: blanks and tabs before it skipped; a quoted answer runs to the next
// quote; otherwise the whole line (commas included, so a name is never cut short), trailing
// blanks dropped.
std::string answerItem(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    if (line[start] == '"') {
        size_t close = line.find('"', start + 1);
        return line.substr(start + 1,
                           close == std::string::npos ? std::string::npos : close - start - 1);
    }
    size_t end = line.find_last_not_of(' ');
    return line.substr(start, end - start + 1);
}

std::string ask(float colour, const std::string& question) {
    SetLocalColor(colour, 0);
    LocalWrite(question + "? ", 0);
    return answerItem(typedLine());
}

std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "hh:mm" of a minute of the day.
std::string clockText(int32_t minute) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 24, minute % 60);
    return text;
}

}  // namespace

void localLogon() {
    DoorState& d = door();
    const bool asks = d.bbsType == "LOCAL";
    d.dataBits = 8;
    d.sysopFullName = d.sysopFirstName + " " + d.sysopLastName;
    d.portSpeed = 1;
    d.caller.byteLimit = 999;
    d.sysopAtConsole = true;  // LOCAL and LOCAL2: the sysop is the caller

    WinClear(1);
    WinClear(2);

    d.userName =
        upperAscii(asks ? ask(14, "Please enter your full complete name") : d.sysopFullName);
    size_t blank = d.userName.find(' ');
    d.userFirstName = blank == std::string::npos ? d.userName : d.userName.substr(0, blank);

    std::string graphics = asks ? ask(10, "Do you want ANSI graphics (Y/N)") : "Y";
    d.graphicsMode = (!graphics.empty() && (graphics[0] == 'Y' || graphics[0] == 'y')) ? 1 : 0;

    d.minutesAtEntry = 500;
    d.commPort = 0;
    int32_t day = 0, minute = 0;
    readDayAndMinute(day, minute);
    d.logoffMinute = static_cast<float>(minute) + 500;
    d.callDay = day;
    d.minutesLeft = minutesLeftNow();
    d.entryTime = clockText(minute);

    d.pageBell = -1;
    d.callerAlarm = -1;
    d.displayOn = 0;
    d.printerOn = 0;
    d.nodeNumber = 1;
    d.remoteOnly = 0;
    d.currentForeground = 7;
}

}  // namespace lk
