// The console on a real terminal device (a pty as the controlling terminal of a child process):
// raw mode while the door runs, and the modes given back exactly as found whichever way the
// process ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/host/console.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"

namespace {

enum class WayOut { ExitProcess, Terminate, StdExit, ChildTerminal, ReadKeys, Yield };

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// In the child: the pty becomes the controlling terminal, the door takes it and leaves.
[[noreturn]] void runDoor(int slave, WayOut way) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    auto clock = std::make_shared<pc::ManualClock>();
    pc::MachineOptions o;
    o.clock = clock;
    o.useTerminal = true;
    pc::Machine& m = pc::installMachine(o);
    if (m.console().headless()) _exit(90);
    pc::poke(0xB800, 0, 'M');
    pc::poke(0xB800, 2, 'K');
    pc::Regs r;
    r.ax = 0x0100;
    pc::intr(0x16, r);  // the door looks for a key: the terminal goes raw
    termios now{};
    tcgetattr(slave, &now);
    if (now.c_lflag & (ICANON | ECHO)) _exit(91);
    clock->advanceMs(200);
    pc::idle();  // ticks have passed: the screen is drawn
    switch (way) {
        case WayOut::ExitProcess:
            pc::exitProcess(0);
        case WayOut::Terminate:
            std::raise(SIGTERM);
            for (;;) pc::idle();
        case WayOut::StdExit:
            std::exit(0);
        case WayOut::ReadKeys: {
            // F10, Alt-X, F1 and a lone ESC as a terminal sends them, read through int 16h.
            const uint16_t want[] = {0x4400, 0x2D00, 0x3B00, 0x011B};
            size_t got = 0;
            for (int turn = 0; turn < 5000 && got < 4; ++turn) {
                clock->advanceMs(20);  // lets the lone ESC's wait run out
                r.ax = 0x0100;
                pc::intr(0x16, r);
                if (r.flags & pc::kZeroFlag) {
                    usleep(1000);
                    continue;
                }
                r.ax = 0x0000;
                pc::intr(0x16, r);
                if (r.ax != want[got]) _exit(95);
                ++got;
            }
            pc::exitProcess(got == 4 ? 0 : 96);
        }
        case WayOut::Yield:
            // The caller's line opened this very terminal: the console lets go of it at once.
            m.console().yieldDevice(slave);
            if (!m.console().headless()) _exit(97);
            tcgetattr(slave, &now);
            if (!(now.c_lflag & ICANON)) _exit(98);
            pc::exitProcess(0);
        case WayOut::ChildTerminal:
            m.console().suspendForChild();
            tcgetattr(slave, &now);
            if (!(now.c_lflag & ICANON)) _exit(92);
            m.console().resumeAfterChild();
            tcgetattr(slave, &now);
            if (now.c_lflag & ICANON) _exit(93);
            pc::exitProcess(0);
    }
    _exit(94);
}

struct PtyRun {
    int status = -1;
    std::string screen;
    bool restored = false;
};

PtyRun runOnPty(WayOut way, const std::string& keys = "") {
    PtyRun run;
    int master = -1, slave = -1;
    termios modes{};
    cfmakeraw(&modes);  // then a cooked terminal of our own choosing
    modes.c_iflag = ICRNL | IXON | IUTF8;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
    modes.c_cflag = CS8 | CREAD;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VINTR] = 3;
    modes.c_cc[VSUSP] = 26;
    winsize size{25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, &modes, &size) != 0) return run;
    termios before{};
    tcgetattr(master, &before);
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        runDoor(slave, way);
    }
    close(slave);
    char buf[4096];
    bool typed = keys.empty();
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO: the child closed its side
        run.screen.append(buf, size_t(n));
        // Type once the door has drawn: the terminal is raw by then.
        if (!typed && run.screen.find("MK") != std::string::npos) {
            typed = true;
            if (write(master, keys.data(), keys.size()) != ssize_t(keys.size())) break;
        }
    }
    waitpid(pid, &run.status, 0);
    termios after{};
    tcgetattr(master, &after);
    run.restored = sameModes(before, after);
    close(master);
    return run;
}

TEST(ConsoleTerminal, EveryWayOutGivesTheTerminalBackAsFound) {
    struct Case {
        WayOut way;
        int code;
        const char* name;
    };
    for (const Case c :
         {Case{WayOut::ExitProcess, 0, "exit"}, Case{WayOut::Terminate, 128 + SIGTERM, "SIGTERM"},
          Case{WayOut::StdExit, 0, "std::exit"}, Case{WayOut::ChildTerminal, 0, "child"}}) {
        const PtyRun run = runOnPty(c.way);
        ASSERT_TRUE(WIFEXITED(run.status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(run.status), c.code) << c.name;
        EXPECT_TRUE(run.restored) << c.name;
        EXPECT_NE(run.screen.find("MK"), std::string::npos) << c.name;  // the screen was drawn
        // The last thing sent: colours reset and the cursor shown, the screen left standing.
        const size_t reset = run.screen.rfind("\x1b[0m");
        ASSERT_NE(reset, std::string::npos) << c.name;
        EXPECT_NE(run.screen.find("\x1b[?25h", reset), std::string::npos) << c.name;
        EXPECT_EQ(run.screen.find("\x1b[2J", reset), std::string::npos) << c.name;
    }
}

}  // namespace

namespace {

TEST(ConsoleTerminal, FunctionAndAltKeysFromTheTerminalReachTheBios) {
    const PtyRun run = runOnPty(WayOut::ReadKeys, "\x1b[21~\x1bx\x1bOP\x1b");
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << "95: a wrong key, 96: keys missing";
    EXPECT_TRUE(run.restored);
}

}  // namespace

namespace {

// Headless with a script on standard input: its lines answer as typed keys, Enter for LF, until a
// line takes standard input for the caller.
TEST(ConsoleStdin, PipedKeysUntilALineTakesStandardInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal: the console is headless
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        if (write(fds[1], "Ann\n", 4) != 4) _exit(80);
        auto clock = std::make_shared<pc::ManualClock>();
        pc::MachineOptions o;
        o.clock = clock;
        o.useTerminal = true;
        o.throwOnExit = true;
        pc::Machine& m = pc::installMachine(o);
        if (!m.console().headless()) _exit(81);
        const uint16_t want[] = {0x1E41, 0x316E, 0x316E, 0x1C0D};
        for (uint16_t w : want) {
            pc::Regs r;
            r.ax = 0x0000;
            pc::intr(0x16, r);
            if (r.ax != w) _exit(82);
        }
        m.console().yieldDevice(STDIN_FILENO);
        if (write(fds[1], "x", 1) != 1) _exit(83);
        pc::Regs r;
        r.ax = 0x0100;
        pc::intr(0x16, r);
        if (!(r.flags & pc::kZeroFlag)) _exit(84);  // the caller's byte is not a local key
        _exit(0);
    }
    close(fds[0]);
    close(fds[1]);
    int status = -1;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// The sysop's terminal goes away under a running door (its window closed, the SIGHUP taken
// elsewhere): the console sees the hang-up on its device and the run goes on headless.
TEST(ConsoleTerminal, ATerminalThatHangsUpLeavesTheRunHeadless) {
    int master = -1, slave = -1;
    winsize size{25, 80, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        auto clock = std::make_shared<pc::ManualClock>();
        pc::MachineOptions o;
        o.clock = clock;
        o.useTerminal = true;
        o.throwOnExit = true;
        pc::Machine& m = pc::installMachine(o);
        signal(SIGHUP, SIG_IGN);  // this test is about the device, not the signal
        pc::poke(0xB800, 0, 'M');
        pc::poke(0xB800, 2, 'K');
        pc::Regs r;
        r.ax = 0x0100;
        pc::intr(0x16, r);
        clock->advanceMs(200);
        pc::idle();
        close(slave);
        for (int turn = 0; turn < 5000 && !m.console().headless(); ++turn) {
            clock->advanceMs(1);
            r.ax = 0x0100;
            pc::intr(0x16, r);
            usleep(1000);
        }
        _exit(m.console().headless() ? 0 : 70);
    }
    close(slave);
    std::string seen;
    char buf[4096];
    while (seen.find("MK") == std::string::npos) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, size_t(n));
    }
    close(master);  // the terminal hangs up
    int status = -1;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
