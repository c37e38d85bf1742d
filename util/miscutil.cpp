// Not built yet: stands in until this module is written.
#include "util/miscutil.h"
#include <stdexcept>

namespace lk {

int CopyFile(const std::string& /*source*/, const std::string& /*target*/) { throw std::logic_error("CopyFile is not built yet"); }
float OpenFileByMode(const std::string& /*name*/, const std::string& /*mode*/, float /*shared*/, float /*recordLength*/) { throw std::logic_error("OpenFileByMode is not built yet"); }
void ClaimNode() { throw std::logic_error("ClaimNode is not built yet"); }
void PlayAnsiMusic(const std::string& /*music*/, float /*enable*/) { throw std::logic_error("PlayAnsiMusic is not built yet"); }
void RunShellCommand(const std::string& /*commandLine*/) { throw std::logic_error("RunShellCommand is not built yet"); }
void GetClockParts(float& /*hours*/, float& /*minutes*/, float& /*seconds*/, float& /*wholeSeconds*/) { throw std::logic_error("GetClockParts is not built yet"); }
float RandomBetween(float /*low*/, float /*high*/) { throw std::logic_error("RandomBetween is not built yet"); }
std::string FormatClock12(float& /*hour*/, float /*minute*/) { throw std::logic_error("FormatClock12 is not built yet"); }

}  // namespace lk
