#pragma once
// The door's one input routine, serving the sysop's keys, chat, the status line and time limits
// while it waits. The answer is left in DoorState lastInput.
#include <string>

namespace lk {

void readInput(const std::string& prompt, float mode, float& maxLength, float colour);
std::string remoteKey();

}  // namespace lk
