// What the sysop's log gets from the door: one line for each start, note, refusal and end, each
// at its level (the system's logger files them by priority).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "door/hostmessages.h"
#include "platform/host/host_log.h"
#include "tests/door/test_dropfile_samples.h"
#include "tests/door/test_dropfile_world.h"

namespace {

using Level = pc::hostlog::Level;

class SysopLog : public dropworld::DropWorld {
  protected:
    void SetUp() override {
        DropWorld::SetUp();
        pc::hostlog::captureForTests(
            [this](Level level, std::string_view text) { logged_.emplace_back(level, text); });
    }
    void TearDown() override {
        pc::hostlog::captureForTests({});
        DropWorld::TearDown();
    }

    std::vector<std::pair<Level, std::string>> logged_;
};

TEST_F(SysopLog, ANoteAndARefusalAreLoggedAtTheirLevelsAndTheEndWithItsCode) {
    prepare("DOOR.SYS", dropsamples::doorSys(), "NODE7");
    std::filesystem::remove(file("DOOR.SYS"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dropworld::exitCodeOf([] { lk::startDoor(); }), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::vector<std::pair<Level, std::string>> expected = {
        {Level::Warning,
         "The command line's \"NODE7\" is no option and no drop-file type: ignored"},
        {Level::Error, "refused: Could not find ( DOOR.SYS )!"},
        {Level::Warning, "end: exit code 1"},
    };
    EXPECT_EQ(logged_, expected);
    // stderr (no caller's line here) has each as it is, one line each.
    EXPECT_EQ(err,
              "The command line's \"NODE7\" is no option and no drop-file type: ignored\n"
              "Could not find ( DOOR.SYS )!\n");
    EXPECT_FALSE(anyLineTouched()) << "an in-memory line is no caller the host handed over";
}

TEST_F(SysopLog, AServedCallsStartNamesTheDropFileTheNodeAndTheLine) {
    start("DOOR.SYS", dropsamples::doorSys());
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_EQ(logged_[0].first, Level::Info);
    EXPECT_EQ(logged_[0].second.rfind(
                  "start: door run, drop file DOOR.SYS (DOORSYS), node 3, caller on COM2 at 9600, "
                  "in ",
                  0),
              0u)
        << logged_[0].second;
}

}  // namespace
