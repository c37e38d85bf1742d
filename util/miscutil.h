#pragma once
// The door library's utilities.
#include <string>

namespace lk {

// 0 when copied (with the source's date and time), 1 when not. The copy is written under a side
// name beside the target and renamed over it (util/replacefile.h), so a failed or stopped copy
// leaves the target as it was.
int CopyFile(const std::string& source, const std::string& target);
// The same; `why` is what failed the copy, in the sysop's words ("Disk full").
int CopyFile(const std::string& source, const std::string& target, std::string& why);
// mode "I", "O", "A", "R" or "B"; returns the file number used, or -1.
float OpenFileByMode(const std::string& name, const std::string& mode, float shared,
                     float recordLength);
void ClaimNode();
// DOS names match in any case (game files copied from a DOS machine are upper case).
bool sameDosName(const std::string& a, const std::string& b);
void PlayAnsiMusic(const std::string& music, float enable);
void RunShellCommand(const std::string& commandLine);
// wholeSeconds: seconds since midnight, rounded down (a 64-bit float, like the clock's own).
void GetClockParts(float& hours, float& minutes, float& seconds, double& wholeSeconds);
float RandomBetween(float low, float high);
std::string FormatClock12(float& hour, float minute);

}  // namespace lk
