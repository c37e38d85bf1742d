#pragma once
// The clock as the door's own programs read it: its parts, and a 12-hour reading.
#include <string>

namespace lk {

// wholeSeconds: seconds since midnight, rounded down (a 64-bit float, like the clock's own).
void GetClockParts(float& hours, float& minutes, float& seconds, double& wholeSeconds);
std::string FormatClock12(float& hour, float minute);

}  // namespace lk
