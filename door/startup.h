#pragma once
// Door start-up: command tail, configuration lines 1 to 4, BBS type, options, file sharing, and
// the hand-over to the drop-file reader or local log-on. Also the small helpers every Part uses.
#include <string>
#include <string_view>

namespace lk {

// Leaves the configuration file open after its line 4, as the application's file number
// configFileNumber().
void startDoor();
int configFileNumber();

// -1 when a directory search (every attribute) finds the name, else 0; only DOS errors 2 and 18
// count as missing.
float fileExists(const std::string& name);
std::string trimBlanks(std::string_view text);
// Minutes from now to logoffMinute; a logoffMinute below the current minute lies on the next day.
float minutesLeftNow();

}  // namespace lk
