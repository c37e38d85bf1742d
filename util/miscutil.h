#pragma once
// The door library's utilities.
#include <string>

namespace lk {

// 0 when copied (with the source's date and time), 1 when not.
int CopyFile(const std::string& source, const std::string& target);
// mode "I", "O", "A", "R" or "B"; returns the file number used, or -1.
float OpenFileByMode(const std::string& name, const std::string& mode, float shared,
                     float recordLength);
void ClaimNode();
void PlayAnsiMusic(const std::string& music, float enable);
void RunShellCommand(const std::string& commandLine);
void GetClockParts(float& hours, float& minutes, float& seconds, float& wholeSeconds);
float RandomBetween(float low, float high);
std::string FormatClock12(float& hour, float minute);

}  // namespace lk
