#pragma once
// The sysop's log of the runs (the system's logger, or the file GH_LOG names): what the door
// tells the sysop after the fact, one dated line each.
#include <string_view>

namespace pc {

enum class LogLevel { Info, Warning, Error };

void sysopLog(LogLevel level, std::string_view text);
// What the run made, for the line the log gets when the process ends.
void noteRunOutcome(std::string_view text);

// One line on the process's standard error. While the local console draws on that same terminal
// the line waits and follows once the terminal is given back, below the screen left standing.
void stderrLine(std::string_view text);

}  // namespace pc
