// Where the input routine's keys come from and how a typed key shows on both screens.
#include <string>

#include "comm/commport.h"
#include "comm/input.h"
#include "door/doorstate.h"
#include "output/localwindow.h"
#include "platform/runtime/pc.h"

namespace lk {

namespace {
constexpr uint8_t kKeyboardBios = 0x16;
const std::string kRubOut = "\b \b";
}  // namespace

std::string remoteKey() {
    if (door().portSpeed == 1) return "";
    std::string key;
    if (remoteBytesWaiting() > 0) readRemoteChar(key);
    return key;
}

std::string localKey() {
    // int 16h AH=01h: zero flag set when no key is waiting. The flag starts set, so a keyboard
    // vector that answers nothing reads as no key.
    pc::Regs check;
    check.ax = 0x0100;
    check.flags = pc::kZeroFlag;
    pc::intr(kKeyboardBios, check);
    if (check.flags & pc::kZeroFlag) return "";
    pc::Regs read;
    read.ax = 0x0000;
    pc::intr(kKeyboardBios, read);
    if (read.ax == 0) return "";
    if (read.al() == 0) return std::string(1, '\0') + static_cast<char>(read.ah());
    return std::string(1, static_cast<char>(read.al()));
}

void echoChar(const std::string& key) {
    DoorState& d = door();
    if (d.echoOff != 0) return;
    const std::string& shown = d.inputEchoMask.empty() ? key : d.inputEchoMask;
    // The caller's terminal gets the key as sent; the sysop's window shows it, never acts on it.
    LocalWriteTyped(shown);
    sendRemote(shown);
}

void eraseLastChar() {
    DoorState& d = door();
    if (d.lastInput.empty()) return;
    d.lastInput.pop_back();
    LocalWrite(kRubOut, 0);
    sendRemote(kRubOut);
}

}  // namespace lk
