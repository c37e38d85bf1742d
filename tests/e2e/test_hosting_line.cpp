// The built program on the caller's lines today's Linux BBSes give a door: a pty that is the door's
// controlling terminal and its standard input/output (as forkpty makes it), and a raw socket that
// speaks telnet or reaches a UTF-8 terminal (GH_COM1=fd:N,telnet / ,utf8).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/cp437.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DropFileLines.h"
#include "tests/support/HostedCaller.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using droplines::crlf;
using droplines::splitCrlf;
using hostcall::Caller;
using namespace std::chrono_literals;
using namespace std::string_literals;

class HostingLine : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        samplegame::copyInto(dir_);
        ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "DOOR.SYS"}}));
        put("DOOR.SYS", crlf(samplegame::doorSysLines("60")));
    }
    // Both welcome screens (the counter picks one) the same.
    void welcome(const std::string& screen) {
        put("open0.ans", screen);
        put("open1.ans", screen);
    }
};

const std::string kArt = "\xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB Gravewood Hall \x01\x0E";

TEST_F(HostingLine, APtyThatIsTheControllingTerminalIsTheCallersLineOnly) {
    welcome("@X0E" + kArt + "\r\n@WAIT@\r\n@X0AOn with the night.\r\n");
    Caller caller(dir_, {.pty = true});
    ASSERT_TRUE(caller.sawText(kArt)) << "the welcome, CP437 bytes as sent: " << caller.got;
    caller.readUntil([](const std::string&) { return false; }, 1s);
    EXPECT_TRUE(caller.running()) << "the door waits for its key: " << caller.got;
    EXPECT_EQ(caller.got.find("On with the night."), std::string::npos);
    caller.send("\r");
    const int code = caller.finish();
    EXPECT_EQ(code, 0) << caller.got;
    const std::size_t after = caller.got.find("On with the night.");
    ASSERT_NE(after, std::string::npos) << caller.got;
    EXPECT_NE(caller.got.find("Creating today's Murder Cases:", after), std::string::npos);
    // Nothing of the sysop's screen: no status line, no carrier loss, no window of the console.
    EXPECT_EQ(caller.got.find("Timeleft"), std::string::npos);
    EXPECT_EQ(caller.got.find("Carrier Dropped"), std::string::npos);
    EXPECT_EQ(caller.got.find("\x1b[?1049"), std::string::npos) << "the console's own screen";
    EXPECT_EQ(caller.got.find("\xE2\x95\x94"), std::string::npos) << "the console's UTF-8 glyphs";
    EXPECT_EQ(get("DOOR.SYS"), crlf(samplegame::doorSysLines("60")));
}

TEST_F(HostingLine, APtyWhoseMasterGoesAwayIsTheCarrierLost) {
    welcome("@X0E" + kArt + "\r\n@WAIT@\r\n@X0AOn with the night.\r\n");
    Caller caller(dir_, {.pty = true});
    ASSERT_TRUE(caller.sawText(kArt)) << caller.got;
    caller.hangUp();
    EXPECT_EQ(caller.finish(), 0);
    // The shutdown's way out: the BBS's drop file written back with the time the call used.
    const auto back = splitCrlf(get("DOOR.SYS"));
    ASSERT_EQ(back.size(), 31u);
    EXPECT_NE(get("DOOR.SYS"), crlf(samplegame::doorSysLines("60")));
    EXPECT_FALSE(fs::exists(file("DOOR.SY$")));
    EXPECT_FALSE(fs::exists(file("case1.mas")))
        << "the night's work did not go on without the caller";
}

// A raw telnet connection on the door's descriptor: the client's negotiation, split anywhere,
// never reaches the door as keys; CR NUL is one Enter; IAC IAC is a key; FFh in a display file
// reaches the caller doubled.
TEST_F(HostingLine, ATelnetCallerAnswersPromptsAndSeesFFhDoubled) {
    welcome(
        "@X0EGravewood\xFFHall\r\n@WAIT@\r\n@X0AFirst key taken.\r\n@WAIT@\r\n"
        "@X0ASecond key taken.\r\n");
    Caller caller(dir_, {.env = {{"GH_COM1", "fd:0,telnet"}}});
    ASSERT_TRUE(caller.sawText("Gravewood\xFF\xFFHall")) << caller.got;
    EXPECT_EQ(caller.got.find("\xFF\xFB\x01"), 0u) << "the door offers to echo: character mode";

    // The window size offered and told, each command cut in two across the writes.
    for (const std::string& piece :
         {"\xFF"s, "\xFB\x1F\xFF\xFA"s, "\x1F\x00\x50\x00"s, "\x18\xFF"s, "\xF0"s}) {
        caller.send(piece);
        usleep(30'000);
    }
    EXPECT_TRUE(caller.sawText("\xFF\xFD\x1F", 5s)) << "window size welcome";
    caller.readUntil([](const std::string&) { return false; }, 500ms);
    EXPECT_EQ(caller.got.find("First key taken."), std::string::npos) << "no command was a key";

    caller.send("\r\0"s);
    ASSERT_TRUE(caller.sawText("First key taken.")) << caller.got;
    caller.readUntil([](const std::string&) { return false; }, 500ms);
    EXPECT_EQ(caller.got.find("Second key taken."), std::string::npos) << "CR NUL is one key";
    caller.send("\xFF\xFF");
    EXPECT_TRUE(caller.sawText("Second key taken.")) << caller.got;
    EXPECT_EQ(caller.finish(), 0);
    EXPECT_NE(caller.got.find("Creating today's Murder Cases:"), std::string::npos);
}

// Every byte sequence in `text` is well-formed UTF-8.
bool validUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = uint8_t(text[i]);
        const int more = b < 0x80             ? 0
                         : (b & 0xE0) == 0xC0 ? 1
                         : (b & 0xF0) == 0xE0 ? 2
                         : (b & 0xF8) == 0xF0 ? 3
                                              : -1;
        if (more < 0 || (more > 0 && i + std::size_t(more) >= text.size())) return false;
        for (int k = 1; k <= more; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80) return false;
        i += std::size_t(more) + 1;
    }
    return true;
}

TEST_F(HostingLine, AUtf8CallerSeesTheSampleWelcomeScreenAsItsCharacters) {
    const int n = std::stoi(get("open.fil"));
    const std::string screen = get(n >= 1 ? "open1.ans" : "open0.ans");
    Caller caller(dir_, {.env = {{"GH_COM1", "fd:0,utf8"}}});
    EXPECT_EQ(caller.finish(), 0);
    EXPECT_TRUE(validUtf8(caller.got));
    EXPECT_NE(caller.got.find("╔═"), std::string::npos) << "box drawing";
    EXPECT_NE(caller.got.find("║"), std::string::npos);
    // Every line of the screen as the caller's terminal shows it: CP437 as its characters, the
    // colour sequences as they stand.
    for (const std::string& line : splitCrlf(screen)) {
        std::string shown;
        for (char c : line)
            shown += uint8_t(c) >= 0x80 ? pc::cp437::utf8(uint8_t(c)) : std::string(1, c);
        EXPECT_NE(caller.got.find(shown), std::string::npos) << shown;
    }
    EXPECT_NE(caller.got.find("Creating today's Murder Cases:"), std::string::npos);
}

// DOOR32.SYS as pty hosts write it for a door on their pty: comm type 0 with -1 or the number of
// the host's own socket (not handed over: closed, or open on something else in the door), and
// comm type 2 with -1. The caller is on the pty: the welcome as the CP437 bytes of its file,
// FFh once (no telnet), nothing of the sysop's screen, and the door waits for the caller's key.
TEST_F(HostingLine, Door32OnAHostsPtyIsTheCallerOnStandardIo) {
    struct Case {
        const char* what;
        droplines::Lines changes;
        int hostsOwnFd;
    };
    const Case cases[] = {
        {"comm type 0, handle -1", {{1, "0"}, {2, "-1"}}, -1},
        {"comm type 0, the host's socket number, closed here", {{1, "0"}, {2, "4"}}, -1},
        {"comm type 0, the host's descriptor open on something else", {{1, "0"}, {2, "4"}}, 4},
        {"comm type 2, handle -1", {{1, "2"}, {2, "-1"}}, -1},
    };
    const std::string art = "Gravewood\xFFHall " + kArt;
    welcome("@X0E" + art + "\r\n@WAIT@\r\n@X0AOn with the night.\r\n");
    ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "door32.sys"}}));
    // The sysop's shell, should the caller's F5 ever reach it, leaves a mark.
    const fs::path mark = dir_ / "shell-ran";
    put("shell.sh", "#!/bin/sh\ntouch '" + mark.string() + "'\n");
    fs::permissions(file("shell.sh"), fs::perms::owner_all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("door32.sys", droplines::crlf(droplines::door32Lines(c.changes)));
        Caller caller(dir_, {.pty = true,
                             .env = {{"SHELL", file("shell.sh").string()}},
                             .hostsOwnFd = c.hostsOwnFd});
        ASSERT_TRUE(caller.sawText(art)) << "the welcome, CP437 bytes as sent: " << caller.got;
        caller.readUntil([](const std::string&) { return false; }, 600ms);
        EXPECT_TRUE(caller.running()) << "the door waits for the caller's key: " << caller.got;
        caller.send("\x1b[15~\r");  // F5 as a terminal sends it, then Enter
        EXPECT_EQ(caller.finish(), 0) << caller.got;
        EXPECT_FALSE(fs::exists(mark)) << "the caller's F5 opened the sysop's shell";
        EXPECT_NE(caller.got.find("On with the night."), std::string::npos) << caller.got;
        EXPECT_EQ(std::count(caller.got.begin(), caller.got.end(), '\xFF'), 1)
            << "no telnet command, FFh not doubled";
        EXPECT_EQ(caller.got.find("Timeleft"), std::string::npos) << "the status line";
        EXPECT_EQ(caller.got.find("\x1b[?25l"), std::string::npos) << "the console's cursor";
        EXPECT_EQ(caller.got.find("\xE2\x95"), std::string::npos) << "the console's UTF-8 glyphs";
    }
}

// A pty host that relays the door's pty to its caller a byte at a time and stops relaying as soon
// as the door has exited, dropping whatever it had not read by then.
struct Relayed {
    std::string got;
    int exitCode = -1;
};
Relayed relayUntilTheDoorExits(const fs::path& dir) {
    Relayed r;
    int master = -1, slave = -1;
    winsize size{25, 80, 0, 0};
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        testchild::takePtyAsTerminal(slave);
        if (chdir(dir.c_str()) != 0) _exit(120);
        for (const char* v : {"GH_COM1", "GH_COM2", "GH_COM3", "GH_COM4"}) unsetenv(v);
        execl(GHUPGRD_PATH, "ghupgrd", "GAME.CFG", static_cast<char*>(nullptr));
        _exit(121);
    }
    close(slave);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the door did not end within 30 s";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char byte = 0;
        if (read(master, &byte, 1) == 1) r.got += byte;
    }
    close(master);
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    return r;
}

TEST_F(HostingLine, TheLastScreenReachesARelayThatStopsWhenTheDoorExits) {
    const std::string screen = get(std::stoi(get("open.fil")) >= 1 ? "open1.ans" : "open0.ans");
    const auto config = splitCrlf(get("GAME.CFG"));
    ASSERT_GE(config.size(), 8u);
    const int cases = std::stoi(config[7]);
    ASSERT_GT(cases, 0);

    // The sample game as it ships: the run ends as soon as it has made the cases.
    const Relayed r = relayUntilTheDoorExits(dir_);
    EXPECT_EQ(r.exitCode, 0) << r.got;
    for (const std::string& line : splitCrlf(screen))
        EXPECT_NE(r.got.find(line), std::string::npos) << line;
    const std::size_t creating = r.got.find("Creating today's Murder Cases:");
    ASSERT_NE(creating, std::string::npos) << r.got;
    const std::string last = " " + std::to_string(cases);
    ASSERT_GE(r.got.size(), last.size());
    EXPECT_EQ(r.got.substr(r.got.size() - last.size()), last)
        << "the run's last bytes, the count of the last case: " << r.got.substr(creating);
}

}  // namespace
