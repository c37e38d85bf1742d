#pragma once
// Opening a file by its BASIC mode letter, with the door's sharing rule.
#include <string>

namespace lk {

// mode "I", "O", "A", "R" or "B"; returns the file number used, or -1.
float OpenFileByMode(const std::string& name, const std::string& mode, float shared,
                     float recordLength);

}  // namespace lk
