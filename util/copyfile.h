#pragma once
// CopyFile: a file copied whole under a side name beside the target, with its date and time.
#include <string>

namespace lk {

// 0 when copied (with the source's date and time), 1 when not. The copy is written under a side
// name beside the target and renamed over it (util/replacefile.h), so a failed or stopped copy
// leaves the target as it was.
int CopyFile(const std::string& source, const std::string& target);
// The same; `why` is what failed the copy, in the sysop's words ("Disk full").
int CopyFile(const std::string& source, const std::string& target, std::string& why);
// DOS names match in any case (game files copied from a DOS machine are upper case).
bool sameDosName(const std::string& a, const std::string& b);

}  // namespace lk
