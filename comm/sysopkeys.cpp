// The sysop's function and Alt keys while the door waits for the caller.
#include <cstdint>
#include <string>

#include "comm/input.h"
#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "output/statusline.h"

namespace lk {

namespace {

enum Scan : uint8_t {
    kAltX = 45,
    kAltN = 49,
    kF3 = 61,
    kF4 = 62,
    kF5 = 63,
    kF7 = 65,
    kF8 = 66,
};

// A BBS switch flips between -1 and 0; any other value is left as it is.
void toggle(float& flag) {
    if (flag == -1) {
        flag = 0;
    } else if (flag == 0) {
        flag = -1;
    }
}

}  // namespace

void handleSysopKey(const std::string& key, float& deadline) {
    if (key.size() < 2 || key[0] != 0) return;
    DoorState& d = door();
    switch (static_cast<uint8_t>(key[1])) {
        case kF8:
            returnToBoard();
        case kF3:
            toggle(d.printerOn);
            break;
        case kF4:
            toggle(d.pageBell);
            break;
        case kF5:
            sysopShell(deadline);
            deadline = wholeSecondsNow() + d.keyboardTimeout;
            return;
        case kF7:
            toggle(d.callerAlarm);
            break;
        case kAltX:
            toggle(d.exitToDos);
            d.sysopNext = 0;
            break;
        case kAltN:
            toggle(d.sysopNext);
            d.exitToDos = 0;
            break;
        default:
            return;
    }
    DrawStatusLine();
}

}  // namespace lk
