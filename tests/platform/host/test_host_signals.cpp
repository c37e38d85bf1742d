// The last-resort exit after a terminating signal nobody takes up, beside a host program that
// keeps SIGALRM for itself (a fuzzer's own watchdog); and after an orderly end that never ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/host/host_signals.h"

namespace {

volatile sig_atomic_t hostAlarms = 0;
void hostAlarm(int) {
    hostAlarms = hostAlarms + 1;
}

// The child ended by the last-resort timer: with the signal's status, the fallback's time after
// it started.
void expectEndedByTheLastResort(pid_t pid, std::chrono::steady_clock::time_point start, int sig) {
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    EXPECT_GT(took, pc::hostsignals::kFallbackSeconds - 0.5);
    EXPECT_LT(took, pc::hostsignals::kFallbackSeconds + 2.0);
}

TEST(HostSignals, TheFallbackLeavesSigalrmToTheHostAndStillEndsAStuckRun) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        struct sigaction host {};
        host.sa_handler = hostAlarm;
        sigaction(SIGALRM, &host, nullptr);
        pc::hostsignals::install();
        struct sigaction now {};
        sigaction(SIGALRM, nullptr, &now);
        if (now.sa_handler != hostAlarm) _exit(3);
        // The host's own alarm still reaches the host.
        ualarm(100000, 0);
        while (hostAlarms == 0) pause();
        // A termination that is never taken up: the run is stuck outside the machine.
        raise(SIGTERM);
        for (int i = 0; i < 10; ++i) sleep(1);
        _exit(4);
    }
    expectEndedByTheLastResort(pid, start, SIGTERM);
}

// A signal taken up for an orderly end (the door's shutdown, as after a hang-up) whose end never
// comes: the same last resort ends it, with that signal's status.
TEST(HostSignals, AnOrderlyEndThatHangsIsStillEndedWithTheSignalsStatus) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        pc::hostsignals::install();
        pc::hostsignals::endingInOrder(SIGINT);  // as the machine does once it has taken SIGINT up
        for (int i = 0; i < 10; ++i) sleep(1);
        _exit(4);
    }
    expectEndedByTheLastResort(pid, start, SIGINT);
}

}  // namespace
