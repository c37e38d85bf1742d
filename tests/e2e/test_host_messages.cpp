// The built program's word when it cannot serve a call, under the hosts that run it: a pty host
// (the caller on 0, 1 and 2), a host that copies the door's stderr from a pipe into its own log,
// and a second node that meets a run in progress. The sysop's log is the file GH_LOG names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/DropFileLines.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using droplines::crlf;
using namespace std::chrono_literals;

// How a host starts the door: on a pty that is its controlling terminal and its standard
// input/output, standard error the pty too (a pty host) or a pipe the test reads (a host that logs
// it); or, as an inetd-style host does, in a session of its own with one socket on 0, 1 and 2.
enum class Host { PtyAll, PtyStderrPipe, SocketAll };

class PtyHost {
  public:
    PtyHost(const fs::path& dir, Host how, const fs::path& log,
            const std::vector<std::string>& args = {"GAME.CFG"}) {
        int child = -1;
        if (how == Host::SocketAll) {
            int sv[2];
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
            master_ = sv[0];
            child = sv[1];
        } else {
            winsize size{25, 80, 0, 0};
            EXPECT_EQ(openpty(&master_, &child, nullptr, nullptr, &size), 0);
        }
        int err[2] = {-1, -1};
        if (how == Host::PtyStderrPipe) {
            EXPECT_EQ(pipe(err), 0);
        }
        std::vector<std::string> argv = {"ghupgrd"};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            close(master_);
            setsid();
            if (how != Host::SocketAll) ioctl(child, TIOCSCTTY, 0);
            dup2(child, 0);
            dup2(child, 1);
            dup2(how == Host::PtyStderrPipe ? err[1] : child, 2);
            for (int fd : {child, err[0], err[1]})
                if (fd > 2) close(fd);
            if (chdir(dir.c_str()) != 0) _exit(120);
            for (const char* v : {"GH_COM1", "GH_COM2", "GH_COM3", "GH_COM4"}) unsetenv(v);
            setenv("GH_LOG", log.c_str(), 1);
            std::vector<char*> cargv;
            for (std::string& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            execv(GHUPGRD_PATH, cargv.data());
            _exit(121);
        }
        close(child);
        if (how == Host::PtyStderrPipe) {
            close(err[1]);
            err_ = err[0];
        }
    }
    ~PtyHost() {
        if (!exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, err_})
            if (fd >= 0) close(fd);
    }

    // Reads the pty (and the stderr pipe) until `enough` says so or the time is up.
    bool readUntil(const std::function<bool()>& enough, std::chrono::milliseconds most) {
        const auto deadline = std::chrono::steady_clock::now() + most;
        while (!enough()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::vector<pollfd> fds;
            if (master_ >= 0) fds.push_back({master_, POLLIN, 0});
            if (err_ >= 0) fds.push_back({err_, POLLIN, 0});
            if (fds.empty()) return enough();
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            for (const pollfd& p : fds) {
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[4096];
                const ssize_t n = read(p.fd, buf, sizeof buf);
                int& fd = p.fd == master_ ? master_ : err_;
                if (n <= 0) {
                    if (p.fd == err_) {  // a pty's master stays: the caller has not hung up
                        close(fd);
                        fd = -1;
                    } else if (!running()) {
                        close(fd);
                        fd = -1;
                    }
                    continue;
                }
                (p.fd == master_ ? screen : err).append(buf, std::size_t(n));
            }
        }
        return true;
    }
    bool screenShows(const std::string& text, std::chrono::milliseconds most = 20s) {
        return readUntil([&] { return screen.find(text) != std::string::npos; }, most);
    }
    void press(const std::string& key) {
        ASSERT_EQ(write(master_, key.data(), key.size()), ssize_t(key.size()));
    }
    bool running() {
        if (exited_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    // Its exit code once it has ended (-1 when it does not end within 20 s).
    int finish() {
        readUntil([&] { return !running(); }, 20s);
        readUntil([&] { return err_ < 0; }, 2s);
        return running() ? -1 : code_;
    }

    std::string screen;  // what the caller's terminal got
    std::string err;     // the stderr pipe

  private:
    int master_ = -1;
    int err_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int code_ = -1;
};

class HostMessages : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        samplegame::copyInto(dir_);
        ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "DOOR.SYS"}}));
        log_ = dir_.parent_path() / (dir_.filename().string() + ".log");
    }
    void TearDown() override {
        fs::remove(log_);
        TestWorld::TearDown();
    }
    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        const std::string all = testworld::readBytes(log_);
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t end = all.find('\n', at);
            lines.push_back(all.substr(at, end - at));
            at = end == std::string::npos ? all.size() : end + 1;
        }
        return lines;
    }
    // The log's line that holds text (empty when none does), checked for its date and time.
    std::string logLineWith(const std::string& text) {
        for (const std::string& line : logLines())
            if (line.find(text) != std::string::npos) {
                EXPECT_TRUE(std::regex_search(
                    line, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ghupgrd\[\d+\]: )")))
                    << line;
                return line;
            }
        return {};
    }

    fs::path log_;
};

// Nothing of the sysop's local screen: no cursor moved, no colour, no status line.
void expectNoLocalScreen(const std::string& screen) {
    EXPECT_EQ(screen.find('\x1b'), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Timeleft"), std::string::npos) << screen;
}

TEST_F(HostMessages, WithStderrOnAPipeTheRefusalIsOneLineThereAndPlainTextOnThePty) {
    PtyHost host(dir_, Host::PtyStderrPipe, log_);
    // The host stops reading the pipe once the door is gone: the line is there before that.
    ASSERT_TRUE(host.screenShows("\r\n")) << host.screen;
    host.readUntil([&] { return host.err.ends_with("\n"); }, 2s);
    EXPECT_TRUE(host.running());
    host.press("x");
    EXPECT_EQ(host.finish(), 1);
    EXPECT_EQ(host.err, "Could not find ( DOOR.SYS )!\n");
    expectNoLocalScreen(host.screen);
    EXPECT_EQ(host.screen, "\r\nCould not find ( DOOR.SYS )!\r\n");
    EXPECT_NE(logLineWith("refused: Could not find ( DOOR.SYS )!"), "");
    EXPECT_NE(logLineWith("end: exit code 1"), "");
}

TEST_F(HostMessages, UnderAPtyHostTheRefusalIsHeldOnTheCallersScreenAndLogged) {
    PtyHost host(dir_, Host::PtyAll, log_);
    ASSERT_TRUE(host.screenShows("Could not find ( DOOR.SYS )!\r\n")) << host.screen;
    // Held: the door has not gone a second later, and a key lets it go.
    host.readUntil([] { return false; }, 1s);
    EXPECT_TRUE(host.running());
    host.press("\r");
    EXPECT_EQ(host.finish(), 1);
    expectNoLocalScreen(host.screen);
    EXPECT_EQ(host.screen, "\r\nCould not find ( DOOR.SYS )!\r\n") << "said once";
    EXPECT_NE(logLineWith("refused: Could not find ( DOOR.SYS )!"), "");
}

// Notes (a word of the command line ignored) reach a host's stderr pipe, never the caller's pty
// or socket.
TEST_F(HostMessages, NotesGoToAStderrPipeAndTheLogButNotToTheCaller) {
    put("DOOR.SYS", crlf(samplegame::doorSysLines("60")));
    const std::string note = "The command line's \"NODE7\" is no option and no drop-file type";
    for (Host how : {Host::PtyStderrPipe, Host::PtyAll, Host::SocketAll}) {
        const bool onPipe = how == Host::PtyStderrPipe;
        SCOPED_TRACE(onPipe ? "stderr on a pipe" : how == Host::PtyAll ? "a pty" : "a socket");
        fs::remove(log_);
        PtyHost host(dir_, how, log_, {"GAME.CFG", "NODE7"});
        EXPECT_EQ(host.finish(), 0);
        EXPECT_NE(host.screen.find("Creating today's Murder Cases:"), std::string::npos);
        EXPECT_EQ(host.screen.find(note), std::string::npos) << host.screen;
        if (onPipe) {
            EXPECT_EQ(host.err, note + ": ignored\n");
        }
        EXPECT_NE(logLineWith(note), "");
        EXPECT_NE(logLineWith("start: door run, drop file DOOR.SYS (DOORSYS), node 1"), "");
        EXPECT_NE(logLineWith("end: exit code 0"), "");
    }
}

// A host's own text drop file where a PCBOARD.SYS would be read: the sysop and the caller are told
// what the file is and which drop files the door reads.
TEST_F(HostMessages, AHostsOwnTextDropFileIsNamedForWhatItIs) {
    ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "CHAIN.TXT"}}));
    const std::string chain =
        "7\nALICE\nAlice Smith\n\n27\nF\n0\n01/04/27\n80\n25\n35\n"
        "10\n0\n0\n0\n0\n2880\n/srv/bbs/gfiles/\n/srv/bbs/data/\n";
    put("CHAIN.TXT", chain);
    const std::string said =
        "Drop file ( CHAIN.TXT ) is a text file of lines, no PCBOARD.SYS: the door reads "
        "PCBOARD.SYS, DOOR.SYS, DORINFOn.DEF, CALLINFO.BBS or DOOR32.SYS";
    PtyHost host(dir_, Host::PtyStderrPipe, log_);
    ASSERT_TRUE(host.screenShows(said + "\r\n")) << host.screen;
    host.press("\r");
    EXPECT_EQ(host.finish(), 1);
    EXPECT_EQ(host.err, said + "\n");
    EXPECT_NE(logLineWith("refused: " + said), "");
    EXPECT_EQ(get("CHAIN.TXT"), chain);
}

// The second node that meets the night's run in progress: told so on its screen, held, and the
// sysop's log says which run it was.
TEST_F(HostMessages, TheSecondNodeIsToldTheMaintenanceRunsOnAnotherNode) {
    const std::string welcome = "@X0EGravewood Hall\r\n@WAIT@\r\n@X0AOn with the night.\r\n";
    put("open0.ans", welcome);
    put("open1.ans", welcome);
    put("DOOR.SYS", crlf(samplegame::doorSysLines("60")));
    const fs::path firstLog = log_.string() + ".first";
    PtyHost first(dir_, Host::PtyAll, firstLog);
    ASSERT_TRUE(first.screenShows("Gravewood Hall")) << first.screen;  // the lock is held

    PtyHost second(dir_, Host::PtyAll, log_);
    const std::string told =
        "The nightly maintenance is running on another node. Please call back in a few minutes.";
    ASSERT_TRUE(second.screenShows(told + "\r\n")) << second.screen;
    second.readUntil([] { return false; }, 1s);
    EXPECT_TRUE(second.running()) << "held on the screen";
    second.press(" ");
    EXPECT_EQ(second.finish(), 1);
    EXPECT_EQ(second.screen.find("Gravewood Hall"), std::string::npos) << "no welcome";
    EXPECT_EQ(second.screen.find("Timeleft"), std::string::npos) << "no local screen";
    EXPECT_NE(logLineWith("refused: another maintenance run is in progress in this directory"), "");

    first.press("\r");
    EXPECT_EQ(first.finish(), 0);
    EXPECT_NE(first.screen.find("Creating today's Murder Cases:"), std::string::npos);
    fs::remove(firstLog);
}

}  // namespace
