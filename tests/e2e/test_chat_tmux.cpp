// The sysop at a real terminal (a tmux pane of the test's own) and a caller on a socket: a welcome
// screen that waits for a key, the chat both ways, the return to the board and the shell.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/DropFileLines.h"
#include "tests/support/SampleGame.h"
#include "tests/support/Shell.h"
#include "tests/support/TestWorld.h"
#include "tests/support/Tmux.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using droplines::crlf;
using droplines::splitCrlf;
using testtmux::Tmux;

const std::string kGreen = "\x1b[1;32;40m";  // the sysop's side of the chat
const std::string kCyan = "\x1b[1;36;40m";   // the caller's side

class ChatTmux : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        if (!Tmux::installed()) GTEST_SKIP() << "tmux is not installed";
        samplegame::copyInto(dir_);
        ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(
            dir_, {{1, "DOOR.SYS"}, {2, "Lamplight BBS"}, {3, "Ada"}, {4, "Sysop"}}));
        put("DOOR.SYS", crlf(samplegame::doorSysLines()));
        // The sysop holds the welcome screen with a key prompt.
        put("open.fil", " 1 \r\n");
        put("open1.ans", "@X0EWelcome to the Hall\r\n@WAIT@\r\n@X0AOn with the night.\r\n");
        put("shell.sh",
            "#!/bin/sh\n"
            "echo ran > marker.txt\n"
            "printf 'SHELL WAS HERE\\n'\n");
        fs::permissions(file("shell.sh"), fs::perms::owner_all);
        tmux_.emplace(dir_, /*keepDeadPane=*/true);
    }

    void TearDown() override {
        if (caller_ >= 0) ::close(caller_);
        if (listener_ >= 0) ::close(listener_);
        tmux_.reset();
        TestWorld::TearDown();
    }

    // The door in a 80 x 25 pane with COM1 on a socket to the test: the caller.
    void startDoor() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener_, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(listener_, 1), 0);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        put("run.sh",
            "#!/bin/bash\n"
            "cd " +
                testshell::quoted(dir_.string()) +
                " || exit 120\n"
                "exec 3<>/dev/tcp/127.0.0.1/" +
                std::to_string(ntohs(addr.sin_port)) +
                "\n"
                "export GH_COM1=fd:3 SHELL=" +
                testshell::quoted(file("shell.sh").string()) +
                "\n"
                "exec 4>door.exit\n" +
                testshell::quoted(GHUPGRD_PATH) +
                " GAME.CFG 4>&-\n"
                "echo $? >&4\n");
        fs::permissions(file("run.sh"), fs::perms::owner_all);
        tmux_->start(80, 25, file("run.sh").string());
        pollfd p{listener_, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 20000), 1) << "the door never took its line";
        caller_ = ::accept(listener_, nullptr, nullptr);
        ASSERT_GE(caller_, 0);
    }

    // Reads the caller's line until the text has come after position `from`; its position.
    size_t callerSees(const std::string& text, size_t from = 0, int seconds = 20) {
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            size_t at = got_.find(text, from);
            if (at != std::string::npos) return at;
            if (Clock::now() > deadline || !readSome(200)) break;
        }
        ADD_FAILURE() << "the caller never got: " << text << "\nthe sysop's screen:\n" << pane();
        return std::string::npos;
    }
    bool readSome(int ms) {
        if (caller_ < 0) return false;
        pollfd p{caller_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return true;
        char buf[4096];
        ssize_t n = ::read(caller_, buf, sizeof buf);
        if (n <= 0) {
            ::close(caller_);
            caller_ = -1;
            return false;
        }
        got_.append(buf, static_cast<size_t>(n));
        return true;
    }
    void callerTypes(const std::string& bytes) {
        ASSERT_EQ(::write(caller_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The door ends: the line closes and the pane's script writes the door's exit code. (tmux
    // is not asked for the pane's exit status: under load it can leave its dead child unreaped.)
    int doorEnds() {
        auto deadline = Clock::now() + std::chrono::seconds(30);
        while (caller_ >= 0 && Clock::now() < deadline) readSome(200);
        EXPECT_LT(caller_, 0) << "the line stayed open";
        while (Clock::now() < deadline) {
            const std::string code = get("door.exit");
            if (!code.empty() && code.back() == '\n') return std::stoi(code);
            testshell::output("sleep 0.05");
        }
        ADD_FAILURE() << "the door did not end";
        return -1;
    }

    void sysopPresses(const std::string& keys) { tmux_->press(keys); }
    void sysopTypes(const std::string& text) { tmux_->type(text); }
    std::string pane() { return tmux_->capture(); }
    bool paneShows(const std::string& text, int seconds = 20) {
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            if (pane().find(text) != std::string::npos) return true;
            readSome(50);
        }
        return false;
    }

    std::optional<Tmux> tmux_;
    int listener_ = -1;
    int caller_ = -1;
    std::string got_;
};

TEST_F(ChatTmux, ChatBothWaysThenF8SendsTheCallerBack) {
    startDoor();
    size_t prompt = callerSees("ANY KEY");
    ASSERT_TRUE(paneShows("ANY KEY"));

    sysopPresses("F10");
    size_t started = callerSees("Sysop started chat at ", prompt);
    callerSees(kGreen + "Hello, ALICE SMITH. This is Ada Sysop. ", started);
    callerTypes("hello sysop");
    ASSERT_TRUE(paneShows("Hello, ALICE SMITH. This is Ada Sysop. hello sysop"));
    sysopTypes(" hi caller");
    callerSees(kGreen + "r", started);
    for (char c : std::string("hello")) EXPECT_NE(got_.find(kCyan + c, started), std::string::npos);
    for (char c : std::string("hi caller"))
        EXPECT_NE(got_.find(kGreen + c, started), std::string::npos) << c;
    EXPECT_TRUE(paneShows("hello sysop hi caller"));

    sysopPresses("Escape");
    size_t ended = callerSees("Sysop ended chat at ", started);
    // The door still waits for the key: the caller is shown the Press prompt again.
    callerSees("ANY KEY", ended);
    EXPECT_TRUE(paneShows("Sysop ended chat at "));

    sysopPresses("F8");
    size_t back = callerSees("Sysop requested you return to Lamplight BBS...", ended);
    size_t closing = callerSees("Closing Door", back);
    callerSees("Returning you to Lamplight BBS", closing);
    EXPECT_EQ(doorEnds(), 0);
    EXPECT_EQ(got_.find("Creating today's Murder Cases:"), std::string::npos);
    // The drop file was written back for the BBS: number lines where the BBS wrote plain ones.
    auto lines = splitCrlf(get("DOOR.SYS"));
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[1], " 38400 ");
}

TEST_F(ChatTmux, F5RunsTheShellAndTheScreenComesBack) {
    startDoor();
    size_t prompt = callerSees("ANY KEY");
    ASSERT_TRUE(paneShows("Welcome to the Hall"));

    sysopPresses("F5");
    size_t leaving = callerSees("Sysop has exited to DOS, please wait...", prompt);
    callerSees("Thank you for waiting!", leaving);
    EXPECT_EQ(get("marker.txt"), "ran\n");
    ASSERT_TRUE(paneShows("Thank you for waiting!"));
    std::string screen = pane();
    EXPECT_NE(screen.find("Welcome to the Hall"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("SHELL WAS HERE"), std::string::npos) << screen;
    EXPECT_FALSE(fs::exists(file("LK40.BSV")));

    callerTypes("x");  // the caller answers the prompt and the run goes on
    callerSees("On with the night.", leaving);
    EXPECT_EQ(doorEnds(), 0);
    EXPECT_NE(got_.find("Creating today's Murder Cases:"), std::string::npos);
}

}  // namespace
