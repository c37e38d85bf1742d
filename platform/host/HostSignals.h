#pragma once
// The host's signals as the machine sees them. The handlers only note what came; the machine acts
// on it at its next poll, outside the handler: SIGTERM, SIGINT and SIGQUIT end the run through the
// exit path, SIGHUP drops the carrier, SIGWINCH redraws the console. If a terminating signal is
// not taken up within a few seconds (the program is not polling), a last-resort timer (on a
// real-time signal of its own: SIGALRM stays the host program's) gives the terminal back and ends
// the process. SIGINT, SIGQUIT and SIGHUP ignored by whoever started the run (nohup) stay ignored.
namespace pc::hostsignals {

constexpr int kFallbackSeconds = 3;

// Installs the handlers (once per process); SIGPIPE is ignored, a closed line shows as an error.
void install();
// Cheap: whether any signal waits to be taken up.
bool pending();
// The terminating signal that came (SIGTERM, SIGINT, SIGQUIT), or 0; taking it disarms the alarm.
int takeTermination();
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
