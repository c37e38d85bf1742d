/*
 * Turns host signals into flags that the program collects when it is ready. Each handler that sets
 * a flag also sets a shared summary flag, so one cheap test covers them all; the take functions
 * clear their own flag and work the summary out again from the others. A terminating signal also
 * starts an alarm, and if nobody takes it in time the alarm's handler ends the process.
 */
#include "platform/HostSignals.h"

#include <unistd.h>

#include <csignal>

#include "platform/Terminal.h"

namespace pc::hostsignals {

namespace {
// A signal handler can reach nothing else: these flags are the only state it touches.
volatile sig_atomic_t termination = 0;
volatile sig_atomic_t hangUp = 0;
volatile sig_atomic_t resize = 0;
volatile sig_atomic_t anything = 0;
volatile sig_atomic_t childRunning = 0;
bool installed = false;

void onTerminate(int sig) {
    if ((sig == SIGINT || sig == SIGQUIT) && childRunning) return;
    // The first signal is the one reported, but a later one restarts the alarm.
    if (!termination) termination = sig;
    anything = 1;
    alarm(kFallbackSeconds);
}

void onHangUp(int) {
    hangUp = 1;
    anything = 1;
}

void onResize(int) {
    resize = 1;
    anything = 1;
}

// Nobody took up the terminating signal in time: the terminal back, and out.
void onFallback(int) {
    Terminal::emergencyRestore();
    // SIGTERM, number 15, gives exit status 143. _exit runs no atexit handlers, which would be
    // unsafe inside a signal handler.
    _exit(128 + (termination ? int(termination) : SIGALRM));
}

void handle(int sig, void (*fn)(int)) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}
}  // namespace

void install() {
    if (installed) return;
    installed = true;
    handle(SIGTERM, onTerminate);
    handle(SIGINT, onTerminate);
    handle(SIGQUIT, onTerminate);
    handle(SIGHUP, onHangUp);
    handle(SIGWINCH, onResize);
    handle(SIGALRM, onFallback);
    handle(SIGPIPE, SIG_IGN);
}

bool pending() {
    return anything;
}

const volatile int* pendingFlag() {
    static_assert(sizeof(sig_atomic_t) == sizeof(int));
    return &anything;
}

int takeTermination() {
    const int sig = termination;
    // Without this the fallback would still fire during an orderly shutdown.
    if (sig) alarm(0);
    termination = 0;
    anything = hangUp || resize;
    return sig;
}

bool takeHangUp() {
    const bool h = hangUp;
    hangUp = 0;
    anything = termination || resize;
    return h;
}

bool takeResize() {
    const bool r = resize;
    resize = 0;
    anything = termination || hangUp;
    return r;
}

void setChildRunning(bool running) {
    childRunning = running;
}

}  // namespace pc::hostsignals
