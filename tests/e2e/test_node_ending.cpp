// The built program as a BBS ends a node: the caller hangs up, or the BBS sends SIGTERM to the
// door waiting at a prompt. Headless, as a BBS daemon runs it (a session of its own, the caller on
// standard input/output): the drop file comes back to the BBS, and the node is free at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/DropFileLines.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using droplines::crlf;
using droplines::splitCrlf;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The door with the test as its caller on a socketpair.
class Door {
  public:
    explicit Door(const fs::path& dir) {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        fd_ = sv[0];
        pid_ = fork();
        if (pid_ == 0) {
            close(sv[0]);
            setsid();
            dup2(sv[1], 0);
            dup2(sv[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            if (sv[1] > 2) close(sv[1]);
            // The door's own handlers, whatever the test runner ignores.
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGQUIT, SIG_DFL);
            if (chdir(dir.c_str()) != 0) _exit(120);
            for (const char* v : {"GH_COM1", "GH_COM2", "GH_COM3", "GH_COM4"}) unsetenv(v);
            execl(GHUPGRD_PATH, "ghupgrd", "GAME.CFG", static_cast<char*>(nullptr));
            _exit(121);
        }
        close(sv[1]);
    }
    ~Door() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        hangUp();
    }

    // Reads until the text has come (true) or 20 s have passed.
    bool sawText(const std::string& text) {
        const auto deadline = Clock::now() + 20s;
        while (got.find(text) == std::string::npos) {
            if (fd_ < 0 || Clock::now() > deadline) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[65536];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) {
                hangUp();
                return false;
            }
            got.append(buf, size_t(n));
        }
        return true;
    }
    // Reads for a while, whatever comes.
    void readFor(std::chrono::milliseconds span) {
        const auto until = Clock::now() + span;
        while (fd_ >= 0 && Clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buf[65536];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return hangUp();
            got.append(buf, size_t(n));
        }
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void hangUp() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    void signal(int sig) { kill(pid_, sig); }

    // Its exit code (-1: killed, or not ended within 30 s) and the seconds from `since` to its end.
    int wait(Clock::time_point since, double& seconds) {
        const auto deadline = Clock::now() + 30s;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) return -1;
            usleep(1000);
        }
        seconds = std::chrono::duration<double>(Clock::now() - since).count();
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string got;

  private:
    int fd_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
};

class NodeEnding : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        samplegame::copyInto(dir_);
        ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "DOOR.SYS"}}));
        put("DOOR.SYS", bbsFile_);
        const std::string screen = "Welcome in.\r\n@WAIT@\r\nPast the first.\r\n@WAIT@\r\nOn.\r\n";
        put("open0.ans", screen);
        put("open1.ans", screen);
    }
    // The BBS's drop file came back: rewritten whole, the caller's minutes in it, no side file.
    void expectWrittenBack() {
        const std::string back = get("DOOR.SYS");
        EXPECT_NE(back, bbsFile_);
        const auto lines = splitCrlf(back);
        ASSERT_EQ(lines.size(), 31u);
        EXPECT_EQ(lines[9], "ALICE SMITH");
        EXPECT_FALSE(fs::exists(file("DOOR.SY$")));
        EXPECT_FALSE(fs::exists(file("case1.mas"))) << "the night's work went on without a caller";
    }
    const std::string bbsFile_ = crlf(samplegame::doorSysLines("60"));
};

// The closing sequence's three pauses (two to three seconds) are not waited when nobody sees
// them: the door is gone long before the first of them would be over.
TEST_F(NodeEnding, AHangUpFreesTheNodeAtOnce) {
    Door door(dir_);
    ASSERT_TRUE(door.sawText("Welcome in.")) << door.got;
    door.readFor(200ms);
    const auto hungUp = Clock::now();
    door.hangUp();
    double seconds = 0;
    EXPECT_EQ(door.wait(hungUp, seconds), 0);
    EXPECT_LT(seconds, 1.5);
    expectWrittenBack();
}

TEST_F(NodeEnding, SigtermAtAPromptWritesTheDropFileBackAndEndsWith143) {
    Door door(dir_);
    ASSERT_TRUE(door.sawText("Welcome in.")) << door.got;
    door.readFor(200ms);
    const auto sent = Clock::now();
    door.signal(SIGTERM);
    double seconds = 0;
    EXPECT_EQ(door.wait(sent, seconds), 128 + SIGTERM);
    EXPECT_LT(seconds, 1.5);
    expectWrittenBack();
}

// An arrow key and the Backspace of most terminals (DEL) answer no prompt and show nothing; the
// next key does. Were the arrow's bytes keys, they would answer both prompts at once.
TEST_F(NodeEnding, AnArrowKeyAndDelAtAPromptAreNoAnswer) {
    Door door(dir_);
    ASSERT_TRUE(door.sawText("Welcome in.")) << door.got;
    door.readFor(200ms);
    const std::size_t before = door.got.size();
    door.send(
        "\x1b[A\x7f"
        "x");
    ASSERT_TRUE(door.sawText("Past the first.")) << door.got;
    door.readFor(500ms);
    EXPECT_EQ(door.got.find("On."), std::string::npos) << "the second prompt still waits";
    const std::string echoed = door.got.substr(before);
    EXPECT_EQ(echoed.find("[A"), std::string::npos) << echoed;
    EXPECT_EQ(echoed.find('\x7f'), std::string::npos) << echoed;
    door.send("\r");
    EXPECT_TRUE(door.sawText("On.")) << door.got;
    door.hangUp();
}

}  // namespace
