#pragma once
// The host's signals as the machine sees them. The handlers only note what came; the machine acts
// on it at its next poll, outside the handler: SIGTERM, SIGINT and SIGQUIT end the run (through
// the door's own shutdown while a caller is on a line, else through the exit path), SIGHUP drops
// the carrier, SIGWINCH redraws the console. If a terminating signal does not end the run within a
// few seconds (the program is not polling, or its shutdown hangs), a last-resort timer (on a
// real-time signal of its own: SIGALRM stays the host program's) gives the terminal back and ends
// the process with the signal's status. SIGINT, SIGQUIT and SIGHUP ignored by whoever started the
// run (nohup) stay ignored.
namespace pc::hostsignals {

constexpr int kFallbackSeconds = 3;

// Installs the handlers (once per process); SIGPIPE is ignored, a closed line shows as an error.
void install();
// Cheap: whether any signal waits to be taken up.
bool pending();
// The terminating signal that came (SIGTERM, SIGINT, SIGQUIT), or 0; taking it disarms the alarm.
int takeTermination();
// The signal taken is being honoured by an orderly end: the last-resort timer runs again, so that
// end too is over within kFallbackSeconds, with the signal's status.
void endingInOrder(int sig);
// No last resort pending (a test's machine whose end did not end the process).
void disarm();
bool takeHangUp();
bool takeResize();
// While a child program has the terminal, Ctrl-C and Ctrl-\ are its business.
void setChildRunning(bool running);
// Over a few host calls that must not be parted (a file rewritten in place), every signal that
// would end the process or be acted on waits: blocked, and nothing pending is taken up, until
// the last hold is released. Holds nest.
void hold();
void release();

}  // namespace pc::hostsignals
