#pragma once
// "open.fil": one number line, the welcome counter. Each run reads it, writes it anew (held at
// 1 once it has reached 1) and shows "open" + the last character of the old value + ".ans".
#include <string>

namespace gh {

inline constexpr const char* kCounterFile = "open.fil";
// Written first and then renamed over the counter, so a crash never leaves the run without one.
inline constexpr const char* kCounterSideFile = "open.$$$";

float readWelcomeCounter();
void writeWelcomeCounter(float value);
std::string welcomeCounterBytes(float value);

// The counter's next value and the screen the old value selects.
float nextWelcomeCounter(float old);
std::string welcomeScreenName(float old);

// Reads, rewrites and returns the name of the screen to show.
std::string advanceWelcomeCounter();

}  // namespace gh
