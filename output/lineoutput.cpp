// The line pipeline: colour, time check, the character walk with @X codes and macros, the bell
// and line ends, to the caller and to the local door window.
#include "output/lineoutput.h"

#include <cmath>
#include <string>

#include "comm/commport.h"
#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "output/localwindow.h"
#include "output/macros.h"
#include "output/statusline.h"
#include "platform/runtime/pc.h"

namespace lk {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

bool remote() {
    return door().portSpeed != 1;
}

// "@Xb", "@Xi", "@Xn": the sequence to the caller (in graphics mode) and the local attribute.
void attributeCode(const char* sequence, float fg, float bg) {
    DoorState& d = door();
    if (d.graphicsMode != 0) sendRemote(sequence);
    SetLocalColor(fg, bg);
}

}  // namespace

void PrintLine(std::string_view text, float beep, float lineEnds, float colour) {
    DoorState& d = door();
    std::string seq;
    ColorSequence(seq, colour, d.currentBackground);
    sendRemote(seq);
    if (d.outputGuard != "N") {
        d.minutesLeft = minutesLeftNow();
        checkTimeLeft(d.minutesLeft);
    } else {
        d.outputGuard = "Y";
    }
    EmitText(text);
    if (std::lround(beep) == 1) Beep();
    if (lineEnds > 0) NewLines(lineEnds);
}

void CheckCallerStillThere() {
    DoorState& d = door();
    d.minutesLeft = minutesLeftNow();
    checkTimeLeft(d.minutesLeft);
    if (remote() && carrierPresent() == 0) carrierLost();
}

namespace {

// The character walk of EmitText. With a line end, the caller's CR LF goes out with the line's
// last run (one send instead of two, the same bytes in the same order), and the window's follows
// once the carrier is known to be there, as NewLines(1) after the line would show it. A carrier
// lost while the line goes out no longer keeps the CR LF from the ring: there is no caller left
// to receive it.
void emit(std::string_view text, bool lineEnd) {
    DrawStatusLine();
    DoorState& d = door();
    const bool toCaller = remote();
    const size_t length = text.size();
    // Plain characters are gathered and handed on as one run: the window moves the hardware
    // cursor once per run, and the caller's run waits for room in the ring as a whole, so none is
    // lost to a full ring however slowly the caller reads.
    std::string run;
    run.reserve(length + 2);  // the text and a line end, without growing on the way
    // The run so far to the window and the caller; with the line end, the caller's CR LF rides
    // along in the same send.
    auto flushRun = [&](bool withLineEnd) {
        if (!run.empty() && d.remoteOnly == 0) LocalWrite(run, 0);
        if (withLineEnd) run += "\r\n";
        if (toCaller && !run.empty()) sendRemote(run);
        run.clear();
    };
    size_t i = 0;
    while (i < length) {
        const size_t at = text.find('@', i);
        const size_t plainEnd = at == std::string_view::npos ? length : at;
        run.append(text.substr(i, plainEnd - i));
        i = plainEnd;
        if (i >= length) break;
        flushRun(false);
        const char next = i + 1 < length ? text[i + 1] : '\0';
        if (next == 'X') {
            const char third = i + 2 < length ? text[i + 2] : '\0';
            if (third == 'b') {
                attributeCode("\x1b[5m", d.currentForeground + 16, d.currentBackground);
                i += 3;
            } else if (third == 'i') {
                attributeCode("\x1b[7m", d.currentBackground, d.currentForeground);
                i += 3;
            } else if (third == 'n') {
                attributeCode("\x1b[0m", d.currentForeground, d.currentBackground);
                i += 3;
            } else {
                const int bg = hexValue(third);
                const int fg = hexValue(i + 3 < length ? text[i + 3] : '\0');
                std::string seq;
                ColorSequence(seq, static_cast<float>(fg), static_cast<float>(bg));
                sendRemote(seq);
                i += 4;
            }
        } else if (next == '@') {
            i += 2;
        } else {
            const size_t j = text.find('@', i + 1);
            if (j == std::string_view::npos) {
                i += 2;
            } else {
                const std::string replacement = ExpandMacro(text.substr(i, j - i + 1));
                sendRemote(replacement);
                LocalWrite(replacement, 0);
                i = j + 1;
            }
        }
    }
    flushRun(lineEnd);
    if (toCaller && carrierPresent() == 0) carrierLost();
    if (lineEnd) LocalWrite("", 1);
}

}  // namespace

void EmitText(std::string_view text) {
    emit(text, false);
}

void EmitLine(std::string_view text) {
    emit(text, true);
}

void Beep() {
    if (door().pageBell == -1) {
        // The console bell, as DOS's console driver sounds it for a bell character: the BIOS
        // teletype's bell, which moves no cursor and writes no cell.
        pc::Regs r;
        r.setAh(0x0E);
        r.setAl(7);
        pc::intr(0x10, r);
    }
    sendRemote("\x07");
}

void NewLines(float n) {
    const long count = std::lround(n);
    for (long k = 0; k < count; ++k) {
        LocalWrite("", 1);
        sendRemote("\r\n");
    }
}

}  // namespace lk
