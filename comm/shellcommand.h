#pragma once
// A command run through the command interpreter, the port given up to it and taken back.
#include <string>

namespace lk {

void RunShellCommand(const std::string& commandLine);

}  // namespace lk
