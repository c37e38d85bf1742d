// The built program asked for --help, -h and --version as a sysop asks it: at a terminal and with
// none. They print and end with 0 before the PC is installed, so the game directory, the line and
// the terminal are left exactly as they were; only the first argument counts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/ghupgrd.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

using testworld::readBytes;

// Every entry of the directory with its bytes and time, and the directory's own time (a file
// made and removed again changes it).
using Snapshot = std::map<std::string, std::pair<std::string, fs::file_time_type>>;

Snapshot snapshot(const fs::path& dir) {
    Snapshot s;
    s["."] = {"", fs::last_write_time(dir)};
    for (const auto& e : fs::directory_iterator(dir))
        s[e.path().filename().string()] = {readBytes(e.path()), fs::last_write_time(e.path())};
    return s;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

const std::string kUsageFirstLine = "Usage: ghupgrd CONFIG [OPTION]...";
const std::string kVersionFirstLine = std::string("ghupgrd ") + gh::kProgramVersion;

class HelpAndVersion : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        samplegame::copyInto(dir_);
        ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "DOOR.SYS"}}));
    }

    // As a BBS would start it: no terminal, the "caller" on standard input/output.
    testchild::Ending runHeadless(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"ghupgrd"};
        argv.insert(argv.end(), args.begin(), args.end());
        return testchild::runWithCaller({.program = GHUPGRD_PATH,
                                         .argv = argv,
                                         .dir = dir_,
                                         .unsetEnv = {"GH_COM1", "GH_COM2", "GH_COM3", "GH_COM4"}});
    }
};

// Whatever the first argument, a command line that is no run prints and ends before the PC is
// installed: --help and --version on stdout with 0, a usage error on stderr with 2 (no lock file,
// no configuration file read).
TEST_F(HelpAndVersion, FirstArgumentsThatAreNoRunPrintAndLeaveTheGameAlone) {
    const std::string usage = readBytes(fs::path(GH_SOURCE_DIR) / "app/usage.txt");
    const std::string synopsis = kUsageFirstLine + "\n  or:  ghupgrd --help | -h | --version\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string firstOut, firstErr;  // the first line on stdout and on stderr
    };
    const Case cases[] = {
        {{"--help"}, 0, kUsageFirstLine, ""},
        {{"-h"}, 0, kUsageFirstLine, ""},
        {{"--help", "GAME.CFG", "LOCAL2"}, 0, kUsageFirstLine, ""},
        {{"--version"}, 0, kVersionFirstLine, ""},
        {{}, 2, "", kUsageFirstLine},
        {{"--foo"}, 2, "", "ghupgrd: unknown option --foo"},
        {{"-x", "GAME.CFG", "LOCAL2"}, 2, "", "ghupgrd: unknown option -x"},
        {{"--help=all"}, 2, "", "ghupgrd: unknown option --help=all"},
        {{"-\x1b[2J"}, 2, "", "ghupgrd: unknown option -^[[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no argument" : c.args.front());
        const Snapshot before = snapshot(dir_);
        const testchild::Ending end = runHeadless(c.args);
        EXPECT_EQ(end.exitCode, c.exitCode) << end.err;
        EXPECT_EQ(firstLine(end.callerGot), c.firstOut);
        EXPECT_EQ(firstLine(end.err), c.firstErr);
        if (c.firstOut == kUsageFirstLine) {
            EXPECT_EQ(end.callerGot, usage);
        }
        // A usage error shows the synopsis, then where to read more.
        if (c.exitCode == 2) {
            EXPECT_NE(end.err.find(synopsis), std::string::npos) << end.err;
        }
        EXPECT_EQ(snapshot(dir_), before);
    }
}

// Anywhere but first, the words are part of the command tail: the run goes on as ever.
TEST_F(HelpAndVersion, NotFirstTheyAreNoOption) {
    const testchild::Ending end = runHeadless({"GAME.CFG", "--version", "LOCAL2"});
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_TRUE(fs::exists(dir_ / "case1.mas"));
    EXPECT_EQ(end.callerGot.find(kVersionFirstLine), std::string::npos);
}

// At the sysop's terminal (a pty that is the controlling terminal): the text comes out as it
// stands, no screen drawn, no sequence sent, and the terminal's modes are as they were.
TEST_F(HelpAndVersion, AtATerminalOnlyTheTextIsWritten) {
    const std::string usage = readBytes(fs::path(GH_SOURCE_DIR) / "app/usage.txt");
    for (const std::string arg : {"--help", "--version"}) {
        SCOPED_TRACE(arg);
        int master = -1, slave = -1;
        winsize size{25, 80, 0, 0};
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        termios before{};
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        const Snapshot files = snapshot(dir_);
        const pid_t pid = fork();
        if (pid == 0) {
            close(master);
            testchild::takePtyAsTerminal(slave);
            if (chdir(dir_.c_str()) != 0) _exit(120);
            execl(GHUPGRD_PATH, "ghupgrd", arg.c_str(), static_cast<char*>(nullptr));
            _exit(121);
        }
        // The test keeps the slave open to read its modes afterwards, so the end of the output
        // is the child's exit, not EIO.
        std::string screen;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (bool exited = false;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, exited ? 0 : 50) > 0) {
                char buf[4096];
                const ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) {
                    screen.append(buf, size_t(n));
                    continue;
                }
            }
            if (exited) break;
            exited = waitpid(pid, &status, WNOHANG) == pid;
            if (!exited && std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "ghupgrd " << arg << " did not end";
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
        }
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        close(master);
        close(slave);

        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The terminal's own output processing turns each line end into CR LF.
        if (before.c_oflag & ONLCR)
            for (size_t at; (at = screen.find("\r\n")) != std::string::npos;) screen.erase(at, 1);
        if (arg == "--help")
            EXPECT_EQ(screen, usage);
        else
            EXPECT_EQ(firstLine(screen), kVersionFirstLine);
        EXPECT_EQ(screen.find('\x1b'), std::string::npos);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the terminal's modes";
        EXPECT_EQ(snapshot(dir_), files);
    }
}

}  // namespace
