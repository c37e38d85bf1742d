// The built program run as today's hosts run a door with DOOR32.SYS: the caller's telnet
// connection handed over as an inherited descriptor that is not standard input/output (one end of
// a socketpair as descriptor 5), or the caller on standard input/output when the host hands over
// no descriptor; the drop file named by DROPFILE= or by GAME.CFG line 1.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/DropFileLines.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TestWorld.h"
#include "tests/support/ValidUtf8.h"

namespace {

namespace fs = std::filesystem;

using droplines::crlf;
using droplines::door32Lines;
using droplines::splitCrlf;
using testchild::Ending;

constexpr int kHostsDescriptor = 5;
const std::string kIac = "\xFF";

class Door32Call : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        samplegame::copyInto(dir_);
    }

    Ending run(const std::vector<std::string>& options = {},
               const std::function<void(const std::string&,
                                        const std::function<void(std::string_view)>&)>& talk = {},
               int callerFd = kHostsDescriptor) {
        std::vector<std::string> argv = {"ghupgrd", "GAME.CFG"};
        argv.insert(argv.end(), options.begin(), options.end());
        return testchild::runWithCaller({.program = GHUPGRD_PATH,
                                         .argv = argv,
                                         .dir = dir_,
                                         .unsetEnv = {"GH_COM1", "GH_COM2", "GH_COM3", "GH_COM4"},
                                         .callerFd = callerFd,
                                         .talk = talk});
    }
    // The caller on standard input/output (a socket on descriptors 0 and 1).
    Ending runOnStandardIo() { return run({}, {}, -1); }
    // Both welcome screens (the counter picks one) the same.
    void welcome(const std::string& screen) {
        put("open0.ans", screen);
        put("open1.ans", screen);
    }
};

TEST_F(Door32Call, TheCallerOnTheHostsDescriptorReceivesTheRun) {
    ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "DOOR32.SYS"}}));
    const std::string drop = crlf(door32Lines({{2, std::to_string(kHostsDescriptor)}}));
    put("DOOR32.SYS", drop);
    const std::string screen = get(std::stoi(get("open.fil")) >= 1 ? "open1.ans" : "open0.ans");

    const Ending end = run();
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const std::string& got = end.callerGot;
    // Comm type 2: the host has negotiated telnet with its caller; the door offers nothing.
    EXPECT_EQ(got.find(kIac), std::string::npos) << "a telnet command of the door's own";
    for (const auto& line : splitCrlf(screen)) EXPECT_NE(got.find(line), std::string::npos) << line;
    EXPECT_NE(got.find("Creating today's Murder Cases:"), std::string::npos);
    // Standard input/output are not the caller's: nothing of the run went there.
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(end.err.find("Carrier Dropped"), std::string::npos) << end.err;
    EXPECT_EQ(get("DOOR32.SYS"), drop);
}

// A socket handed over with comm type 2: nothing of telnet from the door before the form feed
// that starts the run, and an option the caller asks for is still answered.
TEST_F(Door32Call, TheHostsNegotiatedSocketGetsAnswersOnly) {
    ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "door32.sys"}}));
    put("door32.sys", crlf(door32Lines({{2, std::to_string(kHostsDescriptor)}})));
    welcome("@X0EHello\r\n@WAIT@\r\n@X0ABye\r\n");
    std::size_t beforeAsking = std::string::npos;
    bool answered = false;
    const Ending end = run({}, [&](const std::string& got, const auto& send) {
        if (beforeAsking == std::string::npos && got.find("Hello") != std::string::npos) {
            beforeAsking = got.size();
            send(kIac + "\xFD\x01");  // DO ECHO
        } else if (!answered && got.find(kIac + "\xFB\x01") != std::string::npos) {
            answered = true;  // WILL ECHO
            send("\r");
        }
    });
    EXPECT_EQ(end.exitCode, 0) << end.err;
    ASSERT_NE(beforeAsking, std::string::npos) << end.callerGot;
    const std::string unasked = end.callerGot.substr(0, beforeAsking);
    EXPECT_NE(unasked.find('\f'), std::string::npos) << unasked;
    EXPECT_EQ(unasked.find(kIac), std::string::npos) << "an offer of the door's own";
    EXPECT_TRUE(answered) << end.callerGot;
    EXPECT_NE(end.callerGot.find("Bye"), std::string::npos);
}

// Hosts with no descriptor to hand over write -1, or the door's own standard input or output: the
// caller is on standard input/output, where the host has taken telnet out. No telnet command
// goes out and FFh goes as it is.
TEST_F(Door32Call, NoDescriptorHandedOverIsTheCallerOnStandardIo) {
    const droplines::Lines cases[] = {
        {{1, "2"}, {2, "-1"}}, {{1, "2"}, {2, "0"}}, {{1, "2"}, {2, "1"}}, {{1, "0"}, {2, "-1"}}};
    ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "door32.sys"}}));
    welcome("@X0EGravewood\xFFHall\r\n");
    for (const auto& changes : cases) {
        SCOPED_TRACE("comm type " + changes.at(1) + ", handle " + changes.at(2));
        put("door32.sys", crlf(door32Lines(changes)));
        const Ending end = runOnStandardIo();
        EXPECT_EQ(end.exitCode, 0) << end.err;
        const std::string& got = end.callerGot;
        EXPECT_NE(got.find("Gravewood\xFFHall"), std::string::npos) << got;
        EXPECT_EQ(std::count(got.begin(), got.end(), '\xFF'), 1) << "no IAC, FFh not doubled";
        EXPECT_NE(got.find("Creating today's Murder Cases:"), std::string::npos);
    }
}

// A descriptor the host did not hand over is never the caller's, though by the time the line is
// taken the door's own files sit on those numbers. The start is refused, exit code 1, before
// anything goes to the caller on standard input/output.
TEST_F(Door32Call, ADescriptorNotHandedOverIsRefused) {
    ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "door32.sys"}}));
    for (int handle = 3; handle <= 8; ++handle) {
        SCOPED_TRACE(handle);
        if (::fcntl(handle, F_GETFD) != -1) continue;  // this process would hand it over
        put("door32.sys", crlf(door32Lines({{2, std::to_string(handle)}})));
        // The caller reads the refusal and presses a key, so the door holds it no longer.
        bool pressed = false;
        const Ending end = run(
            {},
            [&pressed](const std::string& got, const auto& send) {
                if (!pressed && got.find("not open") != std::string::npos) send("\r");
                pressed = pressed || got.find("not open") != std::string::npos;
            },
            -1);
        EXPECT_EQ(end.exitCode, 1) << end.err;
        EXPECT_NE(end.err.find("line 2 (comm handle): descriptor " + std::to_string(handle) +
                               " is not open"),
                  std::string::npos)
            << end.err;
        EXPECT_EQ(end.callerGot.find("Welcome"), std::string::npos) << end.callerGot;
    }
}

TEST_F(Door32Call, TheSysopsVariableNamingADescriptorNotHandedOverIsRefused) {
    ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "DOOR.SYS"}}));
    put("DOOR.SYS", crlf(samplegame::doorSysLines("60")));
    ASSERT_EQ(::fcntl(kHostsDescriptor, F_GETFD), -1) << "this process would hand it over";
    ::setenv("GH_COM1", "fd:5", 1);
    const Ending end = testchild::runWithCaller(
        {.program = GHUPGRD_PATH, .argv = {"ghupgrd", "GAME.CFG"}, .dir = dir_});
    ::unsetenv("GH_COM1");
    EXPECT_EQ(end.exitCode, 1) << end.err;
    EXPECT_NE(end.err.find("GH_COM1=fd:5: descriptor 5 is not open"), std::string::npos) << end.err;
    EXPECT_EQ(end.callerGot.find("Welcome"), std::string::npos) << end.callerGot;
    EXPECT_EQ(get("DOOR.SYS"), crlf(samplegame::doorSysLines("60")));
}

// The sysop's GH_COM1 names the caller's line before the handle is looked at: neither -1 nor a
// descriptor the host did not hand over stops the call.
TEST_F(Door32Call, TheSysopsVariableWinsBeforeTheHandleIsLookedAt) {
    ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "door32.sys"}}));
    const droplines::Lines cases[] = {{{1, "2"}, {2, "-1"}}, {{1, "1"}, {2, "7"}}};
    for (const auto& changes : cases) {
        SCOPED_TRACE("comm type " + changes.at(1) + ", handle " + changes.at(2));
        put("door32.sys", crlf(door32Lines(changes)));
        ::setenv("GH_COM1", "stdio", 1);
        const Ending end = testchild::runWithCaller(
            {.program = GHUPGRD_PATH, .argv = {"ghupgrd", "GAME.CFG"}, .dir = dir_});
        ::unsetenv("GH_COM1");
        EXPECT_EQ(end.exitCode, 0) << end.err;
        EXPECT_NE(end.callerGot.find("Creating today's Murder Cases:"), std::string::npos)
            << end.err;
        if (changes.at(2) == "7") {
            EXPECT_NE(end.err.find("the drop file's descriptor 7 is not used"), std::string::npos)
                << end.err;
        }
    }
}

// DROPFILE= with a path holding a blank, handed over as one argument with no quotes (a shell's
// DROPFILE="$f", a host that execs the door with its own argument list): the whole path is the
// drop file, nothing of it an ignored word.
TEST_F(Door32Call, DropFilePathWithABlankAsOneArgument) {
    const fs::path node = dir_ / "my bbs" / "node1";
    fs::create_directories(node);
    const std::string drop = crlf(door32Lines({{2, std::to_string(kHostsDescriptor)}}));
    testworld::writeBytes(node / "door32.sys", drop);

    const Ending end = run({"DROPFILE=" + (node / "door32.sys").string()});
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(end.err.find("no option"), std::string::npos) << end.err;
    EXPECT_NE(end.callerGot.find("Creating today's Murder Cases:"), std::string::npos);
    EXPECT_EQ(testworld::readBytes(node / "door32.sys"), drop);
}

using testutf8::validUtf8;

// Comm type 1 (no telnet) on the host's descriptor, and the UTF8 option: the sample's CP437 frame
// reaches the caller as UTF-8 box drawing.
TEST_F(Door32Call, Utf8OptionGivesTheCallerUtf8) {
    ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "door32.sys"}}));
    put("door32.sys", crlf(door32Lines({{1, "1"}, {2, std::to_string(kHostsDescriptor)}})));
    const Ending end = run({"utf8"});
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const std::string& got = end.callerGot;
    EXPECT_TRUE(validUtf8(got));
    EXPECT_NE(got.find("\xE2\x95\x94"), std::string::npos) << "the frame's corner, U+2554";
    EXPECT_NE(got.find("\xE2\x95\x90"), std::string::npos) << "its double line, U+2550";
    EXPECT_NE(got.find("Creating today's Murder Cases:"), std::string::npos);
    EXPECT_EQ(end.out, "");
}

// A caller who answers the welcome screen's prompts one by one. At each step it waits for the
// text shown before the prompt, sends its telnet pieces 100 ms apart, makes sure for 400 ms that
// the door has not taken them (or the previous answer's extra byte) as a key, then answers.
class PromptAnswerer {
  public:
    struct Step {
        std::string shown;
        std::vector<std::string> pieces;
        std::string notYet;
        std::string answer;
    };
    explicit PromptAnswerer(std::vector<Step> steps) : steps_(std::move(steps)) {}

    void operator()(const std::string& got, const std::function<void(std::string_view)>& send) {
        if (next_ >= steps_.size()) return;
        const Step& step = steps_[next_];
        if (got.find(step.shown) == std::string::npos) return;
        const auto now = std::chrono::steady_clock::now();
        if (sent_ == 0 && !started_) {
            started_ = true;
            last_ = now;
        }
        if (sent_ < step.pieces.size()) {
            if (sent_ == 0 || now - last_ >= std::chrono::milliseconds(100)) {
                send(step.pieces[sent_++]);
                last_ = now;
            }
            return;
        }
        if (now - last_ < std::chrono::milliseconds(400)) return;
        EXPECT_EQ(got.find(step.notYet), std::string::npos)
            << "the door went on past \"" << step.shown << "\" before it was answered";
        send(step.answer);
        ++next_;
        sent_ = 0;
        started_ = false;
    }
    bool done() const { return next_ == steps_.size(); }

  private:
    std::vector<Step> steps_;
    std::size_t next_ = 0, sent_ = 0;
    bool started_ = false;
    std::chrono::steady_clock::time_point last_;
};

// DROPFILE= names a lower-case door32.sys in another directory; line 1 of GAME.CFG names none.
// The caller's telnet client negotiates its window size in pieces and answers with CR NUL, CR LF
// and IAC IAC: each prompt takes exactly one key, and the screen's FFh reaches it doubled.
TEST_F(Door32Call, DropFileOptionAndTelnetBytesAnsweringPrompts) {
    ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "C:\\BBS\\NODE9\\DOOR.SYS"}}));
    const fs::path node = dir_ / "Nodes" / "node2";
    fs::create_directories(node);
    std::string lf;
    for (const auto& line : door32Lines({{2, std::to_string(kHostsDescriptor)}})) lf += line + "\n";
    testworld::writeBytes(node / "door32.sys", lf);
    const std::string welcome =
        "Welcome, @USER@\r\n@WAIT@Second\xFF\r\n@WAIT@Third\r\n@WAIT@Fourth\r\n@WAIT@Fifth\r\n";
    put("open0.ans", welcome);
    put("open1.ans", welcome);

    const std::string naws = "\x1F";
    PromptAnswerer caller({
        // Option and window size split across writes: none of it is a key.
        {"Welcome, Alice Smith",
         {kIac + "\xFB" + naws, kIac + "\xFA" + naws + std::string("\0\x50", 2),
          std::string("\0\x18", 2) + kIac + "\xF0"},
         "Second",
         std::string("\r\0", 2)},
        {"Second", {}, "Third", "\r\n"},       // the NUL after CR was no key
        {"Third", {}, "Fourth", kIac + kIac},  // nor the LF after CR
        {"Fourth", {}, "Fifth", "x"},          // IAC IAC is one FFh key, not two
    });
    const Ending end =
        run({"DROPFILE=" + (node / "door32.sys").string()},
            [&caller](const std::string& got, const auto& send) { caller(got, send); });
    EXPECT_TRUE(caller.done());
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_NE(end.callerGot.find("Second\xFF\xFF"), std::string::npos) << "FFh doubled";
    EXPECT_NE(end.callerGot.find("Fifth"), std::string::npos);
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(testworld::readBytes(node / "door32.sys"), lf);
}

}  // namespace
