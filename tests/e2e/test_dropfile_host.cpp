// The built program meeting the drop files and command lines a host gives it: a node's DOOR.SYS
// linked to the BBS's own file, a FIFO where the drop file should be, a text file named by
// mistake, a DORINFO1.DEF with the speed alone, the options passed as one argument.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/DropFileLines.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

using droplines::crlf;
using droplines::splitCrlf;

class HostDropFile : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        samplegame::copyInto(dir_);
    }

    // The caller hangs up once it has read a refusal of the drop file (it need not wait out the
    // time the door holds it on the screen).
    testchild::Ending run(const std::string& dropName,
                          std::vector<std::string> argv = {"ghupgrd", "GAME.CFG"},
                          std::vector<std::string> unsetEnv = {"GH_COM1", "GH_COM2", "GH_COM3",
                                                               "GH_COM4"}) {
        samplegame::changeGameCfg(dir_, {{1, dropName}});
        return testchild::runWithCaller({.program = GHUPGRD_PATH,
                                         .argv = std::move(argv),
                                         .dir = dir_,
                                         .unsetEnv = std::move(unsetEnv),
                                         .hangUp = [](const std::string& got) {
                                             return got.find("Drop file ( ") != std::string::npos &&
                                                    got.ends_with("\r\n");
                                         }});
    }

    // The caller was served the night's run on the line.
    static void expectServed(const testchild::Ending& end) {
        EXPECT_EQ(end.exitCode, 0) << end.err;
        EXPECT_NE(end.callerGot.find("Creating today's Murder Cases:"), std::string::npos)
            << end.err;
    }

    // No side file (DOOR.SY$, open.$$$, ...) anywhere in the game directory.
    void expectNoSideFile() {
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().find('$'), std::string::npos) << e.path();
    }
};

TEST_F(HostDropFile, ALinkedDropFileIsReplacedInTheBbssOwnDirectory) {
    // A plain (NG) caller whose time is up: the run ends through the shutdown's write-back.
    auto lines = samplegame::doorSysLines("0");
    lines[19] = "NG";
    fs::create_directories(file("bbs/node1"));
    put("bbs/node1/DOOR.SYS", crlf(lines));
    fs::create_symlink("bbs/node1/DOOR.SYS", file("DOOR.SYS"));

    const testchild::Ending end = run("DOOR.SYS");
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_NE(end.callerGot.find("Closing Door"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(file("DOOR.SYS")));
    const auto back = splitCrlf(get("bbs/node1/DOOR.SYS"));
    ASSERT_EQ(back.size(), 31u);
    EXPECT_EQ(back[0], "COM1:");
    EXPECT_EQ(back[18], " 0 ");
    EXPECT_EQ(back[19], "NG");  // the run's own ANSI screens do not make the caller an ANSI caller
    expectNoSideFile();
}

// A run as root (a sysop testing a node by hand) gives the BBS user's file back as the BBS
// user's: the new file takes the old one's owner, group and mode.
TEST_F(HostDropFile, TheWriteBackKeepsTheBbsUsersOwnership) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
    put("DOOR.SYS", crlf(samplegame::doorSysLines("0")));
    ASSERT_EQ(::chown(file("DOOR.SYS").c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(file("DOOR.SYS").c_str(), 0640), 0);
    const testchild::Ending end = run("DOOR.SYS");
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(splitCrlf(get("DOOR.SYS"))[18], " 0 ");  // written back: no time left
    struct stat st {};
    ASSERT_EQ(::stat(file("DOOR.SYS").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    expectNoSideFile();
}

TEST_F(HostDropFile, AFifoWithNoWriterIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(file("DOOR.SYS").c_str(), 0644), 0);
    const auto started = std::chrono::steady_clock::now();
    const testchild::Ending end = run("DOOR.SYS");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(end.exitCode, 1) << end.err;
    EXPECT_NE(end.err.find("DOOR.SYS"), std::string::npos) << end.err;
    EXPECT_NE(end.err.find("Not a regular file"), std::string::npos) << end.err;
    EXPECT_TRUE(fs::is_fifo(file("DOOR.SYS")));
    // The caller reads why the door ends, as plain text.
    EXPECT_EQ(end.callerGot, "\r\nDrop file ( DOOR.SYS ): Not a regular file\r\n");
}

TEST_F(HostDropFile, ATextFileNamedAsCallInfoIsLeftAsItIs) {
    std::string text;
    for (int i = 0; i < 44; ++i)
        text +=
            "user" + std::to_string(i) + ":x:" + std::to_string(1000 + i) + ":100::/home:/bin/sh\n";
    put("CALLINFO.BBS", text);
    const testchild::Ending end = run("CALLINFO.BBS");
    EXPECT_EQ(end.exitCode, 1) << end.err;
    EXPECT_NE(end.err.find("CALLINFO.BBS ) line 1 is a line of the host's user or group list"),
              std::string::npos)
        << end.err;
    EXPECT_EQ(get("CALLINFO.BBS"), text);
    expectNoSideFile();
}

TEST_F(HostDropFile, ADorinfoWithTheSpeedAloneIsServed) {
    put("DORINFO1.DEF", crlf({"GRAVE BBS", "SAM", "SYSOP", "COM1", "57600", "0", "JANE", "DOE",
                              "Salem, OR", "1", "50", "45"}));
    const std::string bbs = get("DORINFO1.DEF");
    const testchild::Ending end = run("DORINFO1.DEF");
    expectServed(end);
    EXPECT_EQ(get("DORINFO1.DEF"), bbs);  // a run that ends its work writes nothing back
}

// A host that passes its options as one argument: they are the tail's words, and the port moves
// to where the sysop put its UART (COM1 at 2E8h, IRQ 5); at 3F8h nothing answers.
TEST_F(HostDropFile, OptionsGivenAsOneArgumentAreEachTaken) {
    put("DOOR.SYS", crlf(samplegame::doorSysLines("60")));
    ::setenv("GH_COM1_AT", "2E8,5", 1);
    ::setenv("GH_COM4", "none", 1);  // COM4's usual place is 2E8h
    const testchild::Ending end =
        run("DOOR.SYS", {"ghupgrd", "GAME.CFG", "IRQ=5 ADDR=&H2E8"}, {"GH_COM1", "GH_COM2"});
    ::unsetenv("GH_COM1_AT");
    ::unsetenv("GH_COM4");
    expectServed(end);
    EXPECT_EQ(end.err.find("Error"), std::string::npos) << end.err;
}

}  // namespace
