// readInput: the wait for the caller's answer, with the sysop's keys, the chat, the status line,
// the time limit and the keyboard time-out served on every turn of the loop.
#include "comm/input.h"

#include <cmath>
#include <string>

#include "comm/commport.h"
#include "comm/terminalkeys.h"
#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "door/shutdown.h"
#include "output/lineoutput.h"
#include "output/localwindow.h"
#include "output/statusline.h"
#include "platform/runtime/pc.h"

namespace lk {

namespace {

constexpr char kEsc = 27;
constexpr char kCr = 13;
constexpr char kBs = 8;
constexpr char kDel = 127;  // the Backspace key of most terminals and telnet clients
constexpr uint8_t kF5 = 63;
constexpr uint8_t kF10 = 68;
constexpr float kChatMode = 5;
constexpr float kSysopColor = 10;
// How long a caller's ESC waits for the rest of a sequence: a terminal sends a key's bytes
// together, a person types no two keys this close (two ticks of the clock at most).
constexpr double kSequenceGapSeconds = 0.1;

// Writes text as typed, without colour codes or macros: what a caller typed is shown, never
// acted on (in the sysop's window not even its control codes and escape sequences).
void showPlain(const std::string& text) {
    if (text.empty()) return;
    LocalWriteTyped(text);
    sendRemote(text);
}

// The text typed so far, as the echo showed it: nothing under echoOff, the mask for each
// character under an echo mask.
std::string asEchoed(const std::string& typed) {
    DoorState& d = door();
    if (d.echoOff != 0) return "";
    if (d.inputEchoMask.empty()) return typed;
    std::string shown;
    for (size_t i = 0; i < typed.size(); ++i) shown += d.inputEchoMask;
    return shown;
}

std::string clockMinutes() {
    return pc::timeText().substr(0, 5);
}

int cursorColumn() {
    int row = 0, col = 0;
    WinGetCursor(door().activeWindow, row, col);
    return col;
}

// One call of readInput: its deadline, what the status line last showed, and the chat.
class InputCall {
  public:
    InputCall(const std::string& prompt, float mode, float& maxLength, float colour)
        : prompt_(prompt), mode_(mode), maxLength_(maxLength), colour_(colour) {}

    void run() {
        deadline_ = wholeSecondsNow() + door().keyboardTimeout;
        if (mode_ == kChatMode) {
            startChat();
        } else {
            door().lastInput.clear();
            showPrompt();
        }
        while (!cycle()) {
        }
    }

  private:
    void showPrompt() {
        DoorState& d = door();
        PrintLine(prompt_, 0, 0, colour_);
        if (mode_ > 0) NewLines(mode_);
        PrintLine("", 0, 0, d.defaultForeground);
        showPlain(asEchoed(d.lastInput));
        std::string seq;
        ColorSequence(seq, d.defaultForeground, d.currentBackground);
        sendRemote(seq);
    }

    // One turn of the loop; true when readInput is done.
    bool cycle() {
        DoorState& d = door();
        d.minutesLeft = minutesLeftNow();
        if (d.minutesLeft < 7) checkTimeLeft(d.minutesLeft);

        if (deadlinePassed(deadline_)) {
            PrintLine("Sorry, but your keyboard time has expired!", 1, 1, 12);
            closeDoor();
        }

        // An empty chat line at column 79 has nothing to move: the screens' own wrap takes the
        // next character, so the loop goes on reading keys.
        if (chatActive_ && cursorColumn() == 79 && !d.lastInput.empty()) {
            chatWrap();
            return false;
        }

        std::string clock = clockMinutes();
        if (clock != shownClock_ || d.minutesLeft != shownMinutes_) {
            shownClock_ = clock;
            shownMinutes_ = d.minutesLeft;
            DrawStatusLine();
        }

        std::string key = localKey();
        if (!key.empty() && key[0] == 0) {
            // A function or Alt key is the sysop's only from a console the caller is not at.
            if (!d.sysopAtConsole) return false;
            if (key.size() > 1 && static_cast<uint8_t>(key[1]) == kF10 && !chatActive_) {
                startChat();
            } else {
                handleSysopKey(key, deadline_);
                if (key.size() > 1 && static_cast<uint8_t>(key[1]) == kF5) backFromShell();
            }
            return false;
        }
        if (key.size() == 1 && key[0] == kEsc && chatActive_) return endChat();

        bool fromCaller = false;
        if (key.empty()) {
            key = callerKey();
            fromCaller = true;
        }
        if (key.empty()) {
            pc::idle();
            return false;
        }
        return typed(key, fromCaller);
    }

    // The caller's next key, as the terminal meant it: the bytes of a key that has no character
    // (an arrow, a function key) are swallowed, and an ESC that begins none is the Esc key.
    std::string callerKey() {
        if (callerReady_.empty()) {
            const std::string byte = remoteKey();
            if (!byte.empty()) {
                callerReady_ = terminalKeys_.take(byte[0]);
                lastByteAt_ = pc::timer();
            } else if (terminalKeys_.waiting() &&
                       secondsSince(lastByteAt_) >= kSequenceGapSeconds) {
                callerReady_ = terminalKeys_.release();
            }
        }
        if (callerReady_.empty()) return "";
        std::string key(1, callerReady_.front());
        callerReady_.erase(0, 1);
        return key;
    }

    static double secondsSince(double reading) {
        double now = pc::timer();
        if (now < reading) now += 86400;  // past midnight
        return now - reading;
    }

    bool typed(const std::string& key, bool fromCaller) {
        DoorState& d = door();
        if (key[0] == kCr) return enter();
        if (key[0] == kBs || key[0] == kDel) {
            eraseLastChar();
            return false;
        }
        if (d.allowedChars.find(key[0]) == std::string::npos) return false;
        long limit = std::lround(maxLength_);
        // The caller's Esc has no character to show or keep: echoed, it would begin a sequence
        // on the caller's screen that swallows what follows. At a one-key prompt it is the key
        // pressed; in a line or the chat it is not text.
        if (fromCaller && key[0] == kEsc) {
            if (limit != -1) return false;
            d.lastInput = key;
            return enter();
        }
        if (limit == -1) {
            d.lastInput = key;
            echoChar(key);
            return enter();
        }
        if (limit > 0 && static_cast<long>(d.lastInput.size()) >= limit) return false;
        d.lastInput += key;
        if (chatActive_) {
            std::string seq;
            ColorSequence(seq, fromCaller ? d.defaultForeground : kSysopColor, d.currentBackground);
            sendRemote(seq);
        }
        deadline_ = wholeSecondsNow() + d.keyboardTimeout;
        echoChar(key);
        return false;
    }

    bool enter() {
        DoorState& d = door();
        if (chatActive_) {
            d.lastInput.clear();
            NewLines(1);
            return false;
        }
        if (d.holdInputLine == 1) {
            d.holdInputLine = 0;
        } else {
            NewLines(1);
        }
        return true;
    }

    // After "Thank you for waiting!" the caller is told again what the door waits for, as at
    // the chat's end. In a chat the talk goes on from a fresh line.
    void backFromShell() {
        if (chatActive_) {
            door().lastInput.clear();
            return;
        }
        showPrompt();
    }

    void startChat() {
        DoorState& d = door();
        savedEchoOff_ = d.echoOff;
        d.echoOff = 0;
        NewLines(3);
        PrintLine("Sysop started chat at " + clockMinutes(), 0, 1, 15);
        NewLines(1);
        std::string greeting = "Hello, " + d.userName + ". This is " + d.sysopFullName + ". ";
        // The names come from the drop file and the configuration: shown as they are.
        PrintLine("", 0, 0, kSysopColor);
        showPlain(greeting);
        savedInput_ = d.lastInput;
        d.lastInput = greeting;
        savedMaxLength_ = maxLength_;
        maxLength_ = 0;
        savedAllowed_ = d.allowedChars;
        d.allowedChars = d.allAllowedChars;
        savedMask_ = d.inputEchoMask;
        d.inputEchoMask.clear();
        chatActive_ = true;
        chatStart_ = wholeSecondsNow();
    }

    bool endChat() {
        DoorState& d = door();
        chatActive_ = false;
        NewLines(3);
        PrintLine("Sysop ended chat at " + clockMinutes(), 0, 1, 15);
        d.echoOff = savedEchoOff_;
        d.lastInput.clear();
        NewLines(2);
        d.allowedChars = savedAllowed_;
        d.inputEchoMask = savedMask_;
        maxLength_ = savedMaxLength_;
        creditChatTime(chatStart_);
        d.lastInput = savedInput_;
        if (mode_ == kChatMode) return true;
        showPrompt();
        return false;
    }

    const std::string prompt_;
    float mode_;
    float& maxLength_;
    float colour_;

    float deadline_ = 0;
    std::string shownClock_;
    float shownMinutes_ = 0;

    TerminalKeys terminalKeys_;
    std::string callerReady_;  // the caller's keys made out, not yet taken
    double lastByteAt_ = 0;    // the clock when the caller's last byte came

    bool chatActive_ = false;
    float chatStart_ = 0;
    float savedEchoOff_ = 0;
    std::string savedInput_;
    float savedMaxLength_ = 0;
    std::string savedAllowed_;
    std::string savedMask_;
};

}  // namespace

void readInput(const std::string& prompt, float mode, float& maxLength, float colour) {
    InputCall(prompt, mode, maxLength, colour).run();
}

float wholeSecondsNow() {
    return static_cast<float>(std::floor(pc::timer()));
}

bool deadlinePassed(float deadline) {
    float now = wholeSecondsNow();
    // The deadline was set keyboardTimeout seconds before it; a reading below that moment
    // means the clock has passed midnight since.
    if (now < deadline - door().keyboardTimeout) now += 86400;
    return now >= deadline;
}

}  // namespace lk
