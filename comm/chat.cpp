// The chat's line handling and its time credit.
#include <cmath>
#include <string>

#include "comm/commport.h"
#include "comm/input.h"
#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "output/localwindow.h"

namespace lk {

namespace {
const std::string kRubOut = "\b \b";
}

void chatWrap() {
    DoorState& d = door();
    size_t blank = d.lastInput.rfind(' ');
    if (blank == std::string::npos) {
        d.lastInput.clear();
        return;
    }
    eraseToColumn(static_cast<int>(blank) + 1);
    NewLines(1);
    d.lastInput = d.lastInput.substr(blank + 1);
    // Colour kept; the word is shown as typed, not read for colour codes or macros.
    PrintLine("", 0, 0, KeepColor);
    LocalWriteTyped(d.lastInput);
    sendRemote(d.lastInput);
}

void eraseToColumn(int column) {
    int row = 0, col = 0;
    WinGetCursor(door().activeWindow, row, col);
    bool remote = door().portSpeed != 1;
    for (int c = column; c < col; ++c) {
        LocalWrite(kRubOut, 0);
        if (remote) sendRemote(kRubOut);
    }
}

void creditChatTime(float chatStart) {
    float now = wholeSecondsNow();
    if (chatStart > now) now += 86400;
    float minutes = std::floor((now - chatStart) / 60);
    DoorState& d = door();
    d.logoffMinute += minutes;
    d.timeAdjustment += minutes;
}

}  // namespace lk
