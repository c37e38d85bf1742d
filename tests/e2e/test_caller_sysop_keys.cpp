// The caller never acts as the sysop: under every drop file, with the caller on a pty that is the
// door's controlling terminal (as a forkpty host starts a door) or on a socket as standard
// input/output, the function and Alt keys a caller's terminal sends at a welcome screen's @WAIT@
// run no shell and change nothing the door writes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/door/test_dropfile_samples.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DropFileLines.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a terminal sends for F3, F4, F5, F7, F8 and F10 (xterm and the Linux console), Alt-X and
// Alt-N (ESC then the letter): every key the door gives the sysop.
const std::string kSysopKeys =
    "\x1b[15~"
    "\x1bOR\x1bOS\x1b[[E\x1b[18~\x1b[19~\x1b[21~\x1bx\x1bn"
    "\x1b[11~";

struct DropCase {
    const char* name;  // the file's name in the game directory
    std::string bytes;
    // The call is served at the console, with no line: on a socket the caller sees nothing.
    bool atConsole = false;
};

std::vector<DropCase> dropCases() {
    using droplines::crlf;
    return {
        {"DOOR.SYS", crlf(droplines::doorSysLines({{1, "COM1:"}, {19, "60"}}))},
        {"DOOR.SYS", crlf(droplines::doorSysLines({{1, "COM0:"}, {19, "60"}})), true},
        {"DORINFO1.DEF", dropsamples::dorinfo({{11, "60"}})},
        {"CALLINFO.BBS", dropsamples::callInfo({{4, "60"}})},
        {"PCBOARD.SYS", dropsamples::pcb14().bytes()},
        // As pty hosts write it for a door on its standard input/output: comm type 0 with handle
        // -1, or with the host's own socket number that was never handed over.
        {"DOOR32.SYS", crlf(droplines::door32Lines({{1, "0"}, {2, "-1"}})), true},
        {"DOOR32.SYS", crlf(droplines::door32Lines({{1, "0"}, {2, "4"}})), true},
    };
}

// The door started as a host starts it, the test the caller on the other end.
class HostedDoor {
  public:
    HostedDoor(const fs::path& dir, bool pty) {
        int child = -1;
        if (pty) {
            winsize size{25, 80, 0, 0};
            EXPECT_EQ(::openpty(&fd_, &child, nullptr, nullptr, &size), 0);
        } else {
            int sv[2];
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
            fd_ = sv[0];
            child = sv[1];
        }
        const std::string shell = (dir / "sysop-shell.sh").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fd_);
            if (pty) {
                testchild::takePtyAsTerminal(child);
            } else {
                ::setsid();
                ::dup2(child, 0);
                ::dup2(child, 1);
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 2);
                if (child > 2) ::close(child);
            }
            if (::chdir(dir.c_str()) != 0) ::_exit(120);
            for (const char* v : {"GH_COM1", "GH_COM2", "GH_COM3", "GH_COM4"}) ::unsetenv(v);
            // Whatever the door takes for the sysop's shell leaves the marker behind.
            ::setenv("SHELL", shell.c_str(), 1);
            ::setenv("COMSPEC", shell.c_str(), 1);
            ::execl(GHUPGRD_PATH, "ghupgrd", "GAME.CFG", static_cast<char*>(nullptr));
            ::_exit(121);
        }
        ::close(child);
    }
    ~HostedDoor() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }

    // Reads until the text has come (true) or the time is up or the line closed (false).
    bool sawText(const std::string& text, std::chrono::milliseconds most) {
        const auto deadline = std::chrono::steady_clock::now() + most;
        while (got.find(text) == std::string::npos) {
            if (fd_ < 0 || std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) {
                ::close(fd_);
                fd_ = -1;
                continue;
            }
            got.append(buf, std::size_t(n));
        }
        return true;
    }
    void send(const std::string& bytes) {
        if (fd_ < 0) return;
        EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads to the end of the line and waits for the exit: its code, -1 when not a normal exit
    // within 30 s.
    int finish() {
        sawText(std::string("\0never", 6), 30s);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            ::usleep(10'000);
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string got;

  private:
    int fd_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
};

class CallerSysopKeys : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        samplegame::copyInto(dir_);
        // A welcome that waits for the caller's key, as a sysop's own screen may.
        const std::string welcome = "\x1b[2J\xC9\xCD\xBB Gravewood Hall\r\n@WAIT@\r\nOn we go.\r\n";
        put("open0.ans", welcome);
        put("open1.ans", welcome);
        put("sysop-shell.sh", "#!/bin/sh\ntouch '" + marker().string() + "'\n");
        fs::permissions(file("sysop-shell.sh"), fs::perms::owner_all);
    }
    fs::path marker() { return dir_ / "a-shell-ran"; }

    // One call: what the door wrote back, and whether it ended in order. With keys, the
    // caller's terminal sends every sysop key once the welcome waits, then Enter.
    std::string call(const DropCase& drop, bool withKeys, bool pty) {
        samplegame::changeGameCfg(dir_, {{1, drop.name}});
        put(drop.name, drop.bytes);
        HostedDoor door(dir_, pty);
        if (drop.atConsole && !pty) {
            door.sawText("\x01never", 1s);  // time to reach the welcome's wait
        } else {
            EXPECT_TRUE(door.sawText("Gravewood Hall", 20s)) << drop.name << ": " << door.got;
        }
        if (withKeys) door.send(kSysopKeys);
        door.send("\r");
        const int code = door.finish();
        EXPECT_EQ(code, 0) << drop.name << ": " << door.got;
        if (!drop.atConsole || pty) {
            EXPECT_NE(door.got.find("On we go."), std::string::npos)
                << drop.name << ": " << door.got;
        }
        return get(drop.name);
    }

    // Every drop file on the given kind of line.
    void everyDropFile(bool pty) {
        for (const DropCase& drop : dropCases()) {
            SCOPED_TRACE(drop.name);
            // The write-back of a call with no keys, then of one with them: the minutes left may
            // cross a minute's end between the calls, so a difference is checked once more.
            const std::string before = call(drop, false, pty);
            const std::string keyed = call(drop, true, pty);
            EXPECT_FALSE(fs::exists(marker())) << "the caller's F5 ran the sysop's shell";
            if (keyed != before) {
                EXPECT_EQ(keyed, call(drop, false, pty)) << "a key changed the write-back";
            }
        }
    }
};

TEST_F(CallerSysopKeys, OnAPtyThatIsTheDoorsTerminalTheyRunNothing) {
    everyDropFile(true);
}

TEST_F(CallerSysopKeys, OnASocketAsStandardInputOutputTheyRunNothing) {
    everyDropFile(false);
}

}  // namespace
