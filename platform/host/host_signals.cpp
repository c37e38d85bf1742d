#include "platform/host/host_signals.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include "platform/host/terminal.h"

namespace pc::hostsignals {

namespace {
// A signal handler can reach nothing else: these flags are the only state it touches.
volatile sig_atomic_t termination = 0;
volatile sig_atomic_t hangUp = 0;
volatile sig_atomic_t resize = 0;
volatile sig_atomic_t anything = 0;
volatile sig_atomic_t childRunning = 0;
volatile sig_atomic_t orderlyEnd = 0;  // the signal an orderly end honours, or 0
bool installed = false;
int heldCount = 0;
sigset_t heldBefore;  // the mask the outermost hold found

// The fallback's timer fires a real-time signal of its own: SIGALRM stays the host program's (a
// fuzzer's or a test runner's own watchdog). A timer does not pass to a forked child, so each
// child makes its own.
timer_t fallbackTimer{};
bool timerMade = false;

int fallbackSignal() {
    return SIGRTMIN + 3;
}

void makeFallbackTimer() {
    struct sigevent ev {};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = fallbackSignal();
    timerMade = timer_create(CLOCK_MONOTONIC, &ev, &fallbackTimer) == 0;
}

// timer_settime may be called from a signal handler.
void armFallback(int seconds) {
    if (!timerMade) return;
    struct itimerspec when {};
    when.it_value.tv_sec = seconds;
    timer_settime(fallbackTimer, 0, &when, nullptr);
}

void onTerminate(int sig) {
    if ((sig == SIGINT || sig == SIGQUIT) && childRunning) return;
    if (!termination) termination = sig;
    anything = 1;
    armFallback(kFallbackSeconds);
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
    const int sig = termination ? int(termination) : orderlyEnd ? int(orderlyEnd) : SIGTERM;
    _exit(128 + sig);
}

void handle(int sig, void (*fn)(int)) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

// A signal the starter ignores stays ignored, as the shell's conventions want: `nohup` (SIGHUP)
// and a job started in the background by a script (SIGINT, SIGQUIT) mean the run is to go on.
void handleUnlessIgnored(int sig, void (*fn)(int)) {
    struct sigaction was {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) return;
    handle(sig, fn);
}
}  // namespace

void install() {
    if (installed) return;
    installed = true;
    handle(SIGTERM, onTerminate);
    handleUnlessIgnored(SIGINT, onTerminate);
    handleUnlessIgnored(SIGQUIT, onTerminate);
    handleUnlessIgnored(SIGHUP, onHangUp);
    handle(SIGWINCH, onResize);
    makeFallbackTimer();
    pthread_atfork(nullptr, nullptr, makeFallbackTimer);
    handle(fallbackSignal(), onFallback);
    handle(SIGPIPE, SIG_IGN);
}

bool pending() {
    return anything && !heldCount;
}

int takeTermination() {
    const int sig = termination;
    if (sig) armFallback(0);
    termination = 0;
    anything = hangUp || resize;
    return sig;
}

void endingInOrder(int sig) {
    orderlyEnd = sig;
    armFallback(kFallbackSeconds);
}

void disarm() {
    armFallback(0);
    orderlyEnd = 0;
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

void hold() {
    if (heldCount++ > 0) return;
    // The signals that end a process by default and can be blocked (SIGKILL and SIGSTOP cannot;
    // a fault such as SIGSEGV is the program's own), and the fallback's timer.
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
                    SIGXCPU, SIGXFSZ, SIGPIPE})
        sigaddset(&set, sig);
    sigaddset(&set, fallbackSignal());
    pthread_sigmask(SIG_BLOCK, &set, &heldBefore);
}

void release() {
    if (heldCount == 0 || --heldCount > 0) return;
    // What came meanwhile is handled now, and taken up at the machine's next poll.
    pthread_sigmask(SIG_SETMASK, &heldBefore, nullptr);
}

}  // namespace pc::hostsignals
