#pragma once
// The sysop's log of the runs: one dated line for every start, end, note and refusal, for reading
// after the fact. By default the lines go to the system's logger (syslog, ident "ghupgrd",
// facility LOG_USER, which journald keeps: `journalctl -t ghupgrd`); when GH_LOG names a file they
// are appended to it instead, as "2027-01-04 07:38:08 ghupgrd[1234]: text", one write a line, so
// the nodes of a board can share one file. Nothing is logged until the program opens the log.
#include <functional>
#include <string>
#include <string_view>

namespace pc::hostlog {

enum class Level { Info, Warning, Error };

// The program's run: from now on lines are written (the environment's GH_LOG read now).
void open();
bool isOpen();
void write(Level level, std::string_view text);

// What the run made, said in its end line ("3 cases made, 12 players' copies"). The end line
// itself comes from the process's exit, whichever way it ends.
void noteOutcome(std::string_view text);
void runEnded(int exitCode);

// Tests: every line goes to the sink (opened or not) and nowhere else; an empty function ends
// the capture.
using Sink = std::function<void(Level, std::string_view)>;
void captureForTests(Sink sink);

}  // namespace pc::hostlog
