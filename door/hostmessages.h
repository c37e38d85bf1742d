#pragma once
// Where the door's words go besides the local screen. Every note and refusal goes to the sysop's
// log (the system's logger, or GH_LOG's file) and, as one plain line, to stderr, unless stderr is
// the caller's line: a host that runs the door on a pty or a socket puts the caller on
// descriptors 0, 1 and 2, one that copies the door's stderr into its own log a line at a time
// keeps it apart. A refusal in a door run is also shown to the caller, on the caller's line, as
// plain text with CR LF line ends, and held there a few seconds (or until a key) before the door
// exits.
#include <string>
#include <string_view>

namespace lk {

// How long a refusal stays on the caller's screen when no key is pressed.
constexpr double kRefusalHoldSeconds = 5;

// The command line names a configuration and no LOCAL or LOCAL2: a caller may be on the line.
bool doorRun();
// The caller's port: the drop file's, or COM1 while none is known.
int callerPort();
// In a door run, standard error reaches the caller (the caller's line is that same device).
bool stderrIsCallersLine();

// A note for the sysop: the log (as a warning), and stderr unless the caller reads it there.
void noteForSysop(std::string_view text);
// A refusal: the log (as an error), stderr as a note, and in a door run the caller's text shown
// on the caller's line and held. The caller returns; the exit is its own.
void reportRefusal(std::string_view sysopText, std::string_view callerText);
// A run that cannot go on after start-up began (a game file missing, another run in the
// directory): the text on the local screen in light red, reportRefusal, files closed, exit 1.
[[noreturn]] void refuseRun(std::string_view sysopText, std::string_view callerText);
[[noreturn]] inline void refuseRun(std::string_view text) {
    refuseRun(text, text);
}

// The caller's text on the caller's line, in the caller's encoding, held kRefusalHoldSeconds or
// until a key or the carrier drops. A port the door had not opened is opened for it and closed
// again, where the host handed the caller over on it (standard input/output, a descriptor).
void showToCaller(std::string_view text);

// The reader has opened the caller's port (callerPort()): a refusal from now on goes there.
void noteCallersPortOpen();
// As a new program starts: no caller's port open.
void resetHostMessages();

// The log's line for the run's start: the mode, the drop file, the node and the line.
void logRunStart();

// The door's messages that only the sysop sees (the port opening, a dropped carrier) also go to
// the sysop's log, and to stderr unless stderr is the caller's line (door/hostmessages.h), so the
// BBS's log or the scheduler's mail keeps them.
void copyToHostLog(std::string_view line);

}  // namespace lk
