// The built program run as a Linux BBS runs a door: the caller's connection on standard input and
// output (a socketpair here), a DOOR.SYS written for the call, the sample game directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/DropFileLines.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

using droplines::crlf;
using droplines::splitCrlf;
using samplegame::doorSysLines;
using testchild::Ending;

class RemoteCall : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        samplegame::copyInto(dir_);
        // GAME.CFG keeps its lines; line 1 names the test's own drop file.
        ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "DOOR.SYS"}}));
    }

    // Runs ghupgrd GAME.CFG in the game directory with the caller on stdin/stdout. `hangUp`, when
    // given, sees what the caller got so far and says when the caller drops the line.
    Ending run(const std::function<bool(const std::string&)>& hangUp = {}, int socketBuffer = 0,
               int readBytesPerSecond = 0) {
        return testchild::runWithCaller({.program = GHUPGRD_PATH,
                                         .argv = {"ghupgrd", "GAME.CFG"},
                                         .dir = dir_,
                                         .unsetEnv = {"GH_COM1", "GH_COM2", "GH_COM3", "GH_COM4"},
                                         .hangUp = hangUp,
                                         .socketBuffer = socketBuffer,
                                         .readBytesPerSecond = readBytesPerSecond});
    }

    // The screen the welcome counter in open.fil picks: open0.ans for 0, else open1.ans.
    std::string welcomeScreen() {
        const int n = std::stoi(get("open.fil"));
        return get(n >= 1 ? "open1.ans" : "open0.ans");
    }

    // The number of cases the sample game makes a day: GAME.CFG line 8.
    int casesPerDay() { return std::stoi(splitCrlf(get("GAME.CFG"))[7]); }
};

TEST_F(RemoteCall, CallerReceivesTheRun) {
    put("DOOR.SYS", crlf(doorSysLines("60")));
    const std::string screen = welcomeScreen();
    const Ending end = run();
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const std::string& got = end.callerGot;

    EXPECT_NE(got.find('\x0C'), std::string::npos) << "form feed";
    EXPECT_NE(got.find("\x1b["), std::string::npos) << "colour sequences";
    // Every line of the welcome screen the counter picks reaches the caller as it stands.
    ASSERT_FALSE(screen.empty());
    for (const auto& line : splitCrlf(screen)) EXPECT_NE(got.find(line), std::string::npos) << line;

    const std::size_t progress = got.find("\x1b[22;1f");
    ASSERT_NE(progress, std::string::npos);
    EXPECT_NE(got.find("Creating today's Murder Cases:", progress), std::string::npos);
    const std::size_t lastCount = got.rfind("\x1b[22;33f");
    ASSERT_NE(lastCount, std::string::npos);
    EXPECT_NE(got.find(" " + std::to_string(casesPerDay()), lastCount), std::string::npos);
    // A run that ends its work exits without the shutdown: the BBS's file is as it wrote it.
    EXPECT_EQ(got.find("Closing Door"), std::string::npos);
    EXPECT_EQ(get("DOOR.SYS"), crlf(doorSysLines("60")));
}

// A host that writes COM0: for a door on standard input/output gets a local call, and its log a
// word of why; a word of the command line that is no option is named there too.
TEST_F(RemoteCall, Com0IsServedLocallyAndTheLogSaysWhy) {
    auto lines = doorSysLines("60");
    lines[0] = "COM0:";
    put("DOOR.SYS", crlf(lines));
    const Ending end = testchild::runWithCaller({.program = GHUPGRD_PATH,
                                                 .argv = {"ghupgrd", "GAME.CFG", "NODE7"},
                                                 .dir = dir_,
                                                 .unsetEnv = {"GH_COM1"}});
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(end.callerGot, "");
    const std::string said = "the drop file names no port (COM0:): serving the call locally\n";
    const std::size_t at = end.err.find(said);
    EXPECT_NE(at, std::string::npos) << end.err;
    EXPECT_EQ(end.err.find(said, at + 1), std::string::npos) << "said once";
    EXPECT_NE(end.err.find("The command line's \"NODE7\" is no option and no drop-file type: "
                           "ignored"),
              std::string::npos)
        << end.err;
}

TEST_F(RemoteCall, TimeUpEndsThroughTheShutdown) {
    put("DOOR.SYS", crlf(doorSysLines("0")));
    // Yesterday's cases: the door ends before they are deleted, so the board keeps them.
    for (const char* name : {"case1.mas", "case1.1", "cord1.mas"}) put(name, "yesterday\r\n");
    const Ending end = run();
    for (const char* name : {"case1.mas", "case1.1", "cord1.mas"})
        EXPECT_EQ(get(name), "yesterday\r\n") << name;
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const std::string& got = end.callerGot;
    const std::size_t sorry = got.find("Sorry, but your time is up!");
    const std::size_t closing = got.find("Closing Door ");
    const std::size_t click = got.find("Click!");
    ASSERT_NE(sorry, std::string::npos) << got;
    ASSERT_NE(closing, std::string::npos) << got;
    ASSERT_NE(click, std::string::npos) << got;
    EXPECT_LT(sorry, closing);
    EXPECT_LT(closing, click);
    EXPECT_NE(got.find("Returning you to ", click), std::string::npos);
    EXPECT_EQ(got.find("Creating today's Murder Cases:"), std::string::npos);

    // The drop file as the shutdown gives it back: no time left, the rest of the call kept.
    auto expected = doorSysLines("0");
    const std::vector<std::pair<int, std::string>> written = {{2, " 38400 "},
                                                              {3, " 8 "},
                                                              {4, " 1 "},
                                                              {11, "Springfield, IL         "},
                                                              {12, "555-123-4567 "},
                                                              {14, "SECRET      "},
                                                              {15, " 110 "},
                                                              {16, " 42 "},
                                                              {17, "01-14-26            "},
                                                              {18, " 0 "},
                                                              {19, " 0 "},
                                                              {21, " 24 "},
                                                              {23, "1" + std::string(49, ' ')},
                                                              {24, " 2 "},
                                                              {25, "12-31-26  "},
                                                              {26, " 17 "},
                                                              {27, "Z    "},
                                                              {28, " 5 "},
                                                              {29, " 7 "},
                                                              {30, " 250 "},
                                                              {31, " 1000 "},
                                                              {13, "555-765-4321 "}};
    for (const auto& [n, text] : written) expected[static_cast<std::size_t>(n - 1)] = text;
    EXPECT_EQ(get("DOOR.SYS"), crlf(expected));
    EXPECT_FALSE(fs::exists(file("DOOR.SY$")));
}

TEST_F(RemoteCall, ASlowCallerGetsEveryLineOfALongWelcomeScreen) {
    // 8,000 lines (100 KB), more than the door's ring, the line's buffer and the sockets hold, to
    // a caller reading about 25 KB a second: every line arrives whole and in order.
    std::string longScreen;
    char line[32];
    for (int i = 1; i <= 8000; ++i) {
        std::snprintf(line, sizeof line, "%sL%04d %c%c%c%c%c\r\n", i % 100 == 0 ? "@X0B" : "", i,
                      'a' + i % 26, 'a' + i / 26 % 26, 'A' + i % 7, 'A' + i % 11, 'A' + i % 13);
        longScreen += line;
    }
    put("open0.ans", longScreen);
    put("open1.ans", longScreen);
    put("DOOR.SYS", crlf(doorSysLines("60")));

    const Ending end = run({}, 4096, 25000);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const std::string& got = end.callerGot;
    std::size_t at = 0;
    int intact = 0;
    for (int i = 1; i <= 8000; ++i) {
        std::snprintf(line, sizeof line, "L%04d %c%c%c%c%c\r\n", i, 'a' + i % 26, 'a' + i / 26 % 26,
                      'A' + i % 7, 'A' + i % 11, 'A' + i % 13);
        const std::size_t found = got.find(line, at);
        if (found == std::string::npos) continue;
        ++intact;
        at = found;
    }
    EXPECT_EQ(intact, 8000);
    EXPECT_NE(got.find("Creating today's Murder Cases:", at), std::string::npos);
    EXPECT_EQ(end.err.find("Carrier Dropped..."), std::string::npos) << end.err;
}

TEST_F(RemoteCall, HangUpDuringALongWelcomeScreen) {
    // A welcome screen far longer than the line holds: the caller hangs up once it has begun.
    std::string longScreen;
    for (int i = 1; i <= 20000; ++i)
        longScreen += "@X0BLine " + std::to_string(i) + " of a long welcome screen\r\n";
    put("open0.ans", longScreen);
    put("open1.ans", longScreen);
    put("DOOR.SYS", crlf(doorSysLines("60")));

    const Ending end = run(
        [](const std::string& got) { return got.find("Line 200 of") != std::string::npos; }, 4096);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(end.callerGot.find("Line 20000 of"), std::string::npos);
    // Headless, the sysop's local lines go to stderr, which the BBS logs.
    EXPECT_NE(end.err.find("Carrier Dropped..."), std::string::npos) << end.err;
    const auto lines = splitCrlf(get("DOOR.SYS"));
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], "COM1:");
    EXPECT_TRUE(lines[18] == " 60 " || lines[18] == " 59 ") << lines[18];  // a minute may pass
    EXPECT_EQ(lines[19], "GR");
    EXPECT_FALSE(fs::exists(file("DOOR.SY$")));
}

}  // namespace
