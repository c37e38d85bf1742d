// The door shutdown: the closing sequence to the caller and the sysop, the drop file written back,
// the port released and exit code 0, also when the carrier drops during the closing pauses or the
// BBS's file is gone.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "comm/input.h"
#include "comm/serial.h"
#include "door/shutdown.h"
#include "platform/dos/dos.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/pc.h"
#include "tests/door/test_dropfile_samples.h"
#include "tests/door/test_dropfile_world.h"

namespace {

using dropworld::crlf;
using dropworld::exitCodeOf;

// Starts a door from a sample drop file on a simulated machine, shuts it down and checks what is
// left on the caller's line, the local screen, stderr and the disk. Between start and shutdown a
// test changes one condition, such as the carrier, the drop file or a marker file. The shutdown
// then runs under a driven clock and its exit code is compared with 0. The remote tests store the
// interrupt vector before the start, so a later comparison can tell whether the port was released.
class Shutdown : public dropworld::DropWorld {
  protected:
    // A remote DOOR.SYS caller on COM2 at 9600 with 60 minutes.
    void startRemote() {
        // IRQ 3 arrives on vector 8 + 3 = 0Bh. It has to be read before start, which puts another
        // handler there.
        irq3Vector_ = pc::getVector(0x0B);
        start("DOOR.SYS", dropsamples::doorSys());
        // Without a changed vector here, the comparison in expectPortGivenBack would also pass for
        // a port that was never opened.
        ASSERT_NE(pc::getVector(0x0B), irq3Vector_);
    }
    // COM2 closed, its interrupt vector back; DTR stays up so the BBS keeps the caller.
    void expectPortGivenBack() {
        int16_t waiting = 0;
        // Only the return code matters: -7 is the answer expected for a closed port.
        EXPECT_EQ(lk::comRxCount(2, waiting), -7);
        EXPECT_EQ(pc::getVector(0x0B), irq3Vector_);
        EXPECT_TRUE(line(2).dtr());
    }
    pc::FarPtr irq3Vector_{};

    int closeDoor(std::string* err = nullptr) {
        driveClock(1);
        ::testing::internal::CaptureStderr();
        // The lk:: is needed, since the bare name would find this fixture's own closeDoor.
        const int code = exitCodeOf([] { lk::closeDoor(); });
        // Fetched even when err is null, because googletest allows only one stderr capture at a
        // time.
        const std::string captured = ::testing::internal::GetCapturedStderr();
        if (err) *err = captured;
        return code;
    }

    std::vector<std::string> fileLines(const std::string& name) {
        return droplines::splitCrlf(get(name));
    }

    // Moves on by one character after each hit, so overlapping hits count too. In "Closing Door .
    // . . " the text ". " is found at 13, 15 and 17, which gives 3.
    static std::size_t count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(Shutdown, RemoteCallerSeesTheClosingSequenceAndGetsTheFileBack) {
    startRemote();
    // Takes away what start-up sent, so that the searches below see the shutdown's text alone.
    line(2).takeSent();
    const int64_t before = clock().nowMs();
    EXPECT_EQ(closeDoor(), 0);

    const std::string sent = line(2).sent();
    const std::size_t closing = sent.find("Closing Door ");
    const std::size_t click = sent.find("Click!");
    const std::size_t returning = sent.find("Returning you to Gravewood BBS ");
    ASSERT_NE(closing, std::string::npos) << sent;
    ASSERT_NE(click, std::string::npos) << sent;
    ASSERT_NE(returning, std::string::npos) << sent;
    EXPECT_LT(closing, click);
    EXPECT_LT(click, returning);
    EXPECT_EQ(count(sent.substr(closing, click - closing), ". "), 3u);
    EXPECT_NE(sent.find("Please wait "), std::string::npos);
    // Three pauses, each to the clock's next whole second.
    EXPECT_GE(clock().nowMs() - before, 2000);

    const auto lines = fileLines("DOOR.SYS");
    // An assertion that stops the test, because the indexes below would run past the end of a
    // shorter file.
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], "COM2:");
    EXPECT_EQ(lines[18], " 60 ");
    expectPortGivenBack();
    EXPECT_NE(screenText().find("Click!"), std::string::npos);
}

TEST_F(Shutdown, LocalCallShowsTheSequenceLocallyAndWritesNothing) {
    start("DOOR.SYS", dropsamples::doorSys({{1, "COM0:"}}));
    d().bbsType = "LOCAL";
    // Read after start, so the comparison at the end covers the shutdown alone.
    const std::string bbs = get("DOOR.SYS");
    EXPECT_EQ(closeDoor(), 0);
    const std::string screen = screenText();
    EXPECT_NE(screen.find("Closing Door . . . Click!"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Returning you to Gravewood BBS . . . Please wait . . ."),
              std::string::npos)
        << screen;
    EXPECT_EQ(get("DOOR.SYS"), bbs);
    EXPECT_FALSE(anyLineTouched());
}

TEST_F(Shutdown, CarrierDropDuringThePausesEndsThroughTheSecondRun) {
    startRemote();
    line(2).takeSent();
    // The carrier is gone before the first pause, so "Click!" must not reach the line.
    line(2).setDcd(false);
    EXPECT_EQ(closeDoor(), 0);

    const std::string sent = line(2).sent();
    EXPECT_EQ(sent.find("Click!"), std::string::npos) << sent;
    EXPECT_NE(screenText().find("Carrier Dropped..."), std::string::npos);
    EXPECT_EQ(d().portSpeed, 1);
    const auto lines = fileLines("DOOR.SYS");
    ASSERT_EQ(lines.size(), 31u);  // the second run wrote the file back
    EXPECT_EQ(lines[0], "COM2:");
    EXPECT_EQ(lines[1], " 9600 ");
    EXPECT_FALSE(std::filesystem::exists(file("DOOR.SY$")));
}

// After a hang-up the dots are for a sysop watching at a console of his own; with nobody
// watching the pauses would only keep the node from the next caller.
TEST_F(Shutdown, AfterAHangUpThePausesRunOnlyForASysopWatching) {
    for (const bool watching : {true, false}) {
        SCOPED_TRACE(watching ? "a sysop at the console" : "nobody watching");
        startRemote();
        d().sysopAtConsole = watching;
        line(2).setDcd(false);
        const int64_t before = clock().nowMs();
        EXPECT_EQ(closeDoor(), 0);
        const int64_t took = clock().nowMs() - before;
        if (watching) {
            EXPECT_GE(took, 2000);
        } else {
            EXPECT_LT(took, 1000);
        }
        EXPECT_NE(screenText().find("Closing Door . . . Click!"), std::string::npos);
        EXPECT_EQ(fileLines("DOOR.SYS").size(), 31u);
    }
}

// A BBS closing the node sends SIGTERM (a person at its console SIGINT or SIGQUIT): the door at a
// prompt ends as after a hang-up, the drop file written back at once, and exits with the signal's
// status.
TEST_F(Shutdown, ATerminatingSignalAtAPromptEndsThroughTheShutdown) {
    for (const int sig : {SIGTERM, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sig);
        struct sigaction was {};
        sigaction(sig, nullptr, &was);
        if (was.sa_handler == SIG_IGN) continue;  // ignored by whoever started the tests
        startRemote();
        d().sysopAtConsole = true;  // the end the host asks for waits for nobody
        const std::string bbs = get("DOOR.SYS");
        driveClock(1);
        const int64_t before = clock().nowMs();
        raise(sig);
        float noLimit = 0;
        EXPECT_EQ(exitCodeOf([&] { lk::readInput("Your move: ", 0, noLimit, 14); }), 128 + sig);
        EXPECT_LT(clock().nowMs() - before, 1000);
        const auto lines = fileLines("DOOR.SYS");
        ASSERT_EQ(lines.size(), 31u);
        EXPECT_NE(get("DOOR.SYS"), bbs);
        EXPECT_EQ(lines[18], " 60 ");
        EXPECT_FALSE(std::filesystem::exists(file("DOOR.SY$")));
        EXPECT_NE(screenText().find("Carrier Dropped..."), std::string::npos);
    }
}

TEST_F(Shutdown, ASecondSignalEndsTheDoorAtOnce) {
    startRemote();
    const std::string bbs = get("DOOR.SYS");
    raise(SIGTERM);
    pcm().poll();
    EXPECT_TRUE(pc::endRequested());
    raise(SIGTERM);
    EXPECT_EQ(exitCodeOf([this] { pcm().poll(); }), 128 + SIGTERM);
    EXPECT_EQ(get("DOOR.SYS"), bbs);
}

// With no caller on a line (the nightly run, a local call) there is no shutdown to take: the
// signal ends the run at once, as the nightly run's files expect.
TEST_F(Shutdown, ATerminatingSignalWithNoCallerEndsAtOnce) {
    start("DOOR.SYS", dropsamples::doorSys({{1, "COM0:"}}));
    const std::string bbs = get("DOOR.SYS");
    raise(SIGTERM);
    EXPECT_EQ(exitCodeOf([this] { pcm().poll(); }), 128 + SIGTERM);
    EXPECT_EQ(get("DOOR.SYS"), bbs);
    EXPECT_EQ(screenText().find("Closing Door"), std::string::npos);
}

TEST_F(Shutdown, VanishedDropFileStillEndsTheDoor) {
    startRemote();
    std::filesystem::remove(file("DOOR.SYS"));
    std::string err;
    EXPECT_EQ(closeDoor(&err), 0);
    // The shutdown must neither create the file anew nor leave its DOOR.SY$ behind.
    EXPECT_FALSE(std::filesystem::exists(file("DOOR.SYS")));
    EXPECT_FALSE(std::filesystem::exists(file("DOOR.SY$")));
    EXPECT_NE(err.find("not written back"), std::string::npos) << err;
    EXPECT_NE(screenText().find("not written back"), std::string::npos);
    expectPortGivenBack();
}

TEST_F(Shutdown, ShrunkDropFileIsLeftToTheBbs) {
    startRemote();
    const std::string shrunk = crlf({"COM2:", "9600", "8", "3", "N", "Y"});
    put("DOOR.SYS", shrunk);
    std::string err;
    EXPECT_EQ(closeDoor(&err), 0);
    EXPECT_EQ(get("DOOR.SYS"), shrunk);
    EXPECT_NE(err.find("ends after line 6"), std::string::npos) << err;
    EXPECT_EQ(err.find("SECRET"), std::string::npos);
}

TEST_F(Shutdown, BusyMarkerRemovedAndSharingRetryPutBack) {
    start("DOOR.SYS", dropsamples::doorSys({{1, "COM0:"}}), "NETWORK");
    put("NODE1.BSY", "busy");
    d().busyFileCreated = 1;
    d().busyFileName = "NODE1.BSY";
    // These are the values start-up sets when SHARE is loaded. The 3 retries and delay 1 checked
    // below are the DOS defaults, so they show that the shutdown reset both.
    pc::dos::setSharingRetry(5, 2);
    EXPECT_EQ(closeDoor(), 0);
    EXPECT_FALSE(std::filesystem::exists(file("NODE1.BSY")));
    EXPECT_EQ(pcm().dos().sharingRetries(), 3);
    EXPECT_EQ(pcm().dos().sharingDelay(), 1);
}

TEST_F(Shutdown, MarkerOfAnotherNodeStays) {
    start("DOOR.SYS", dropsamples::doorSys({{1, "COM0:"}}));
    put("NODE1.BSY", "busy");
    // The name is set but the flag is 0: removal depends on the flag, not on a marker of that name
    // being there.
    d().busyFileCreated = 0;
    d().busyFileName = "NODE1.BSY";
    EXPECT_EQ(closeDoor(), 0);
    EXPECT_TRUE(std::filesystem::exists(file("NODE1.BSY")));
}

}  // namespace
