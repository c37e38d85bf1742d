// The time warnings and the end of the caller's time; the screen-save file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "comm/input.h"
#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "platform/runtime/pc.h"
#include "tests/comm/test_input_world.h"

namespace {

using namespace inputworld;

// Drives the time-left check with chosen minutes and reads the outcome from the screen rows and
// from the door's lastTimeWarning, which the check carries from one call to the next. The check is
// reached directly, through PrintLine and through the wait in readInput, and running out of time
// surfaces as a ProcessExit exception, so screen and state can still be examined afterwards. The
// remaining tests take the screen through LK40.BSV and back, comparing file bytes and video
// memory.
class TimeLimitsTest : public InputWorld {
  protected:
    int warnings(int minutes) {
        return countRowsHolding(minutes == 1 ? "You have 1 minute remaining."
                                             : "You have " + std::to_string(minutes) +
                                                   " minutes remaining.");
    }
};

// minutesLeft is fed to the check in order; the counts are the warning rows expected on screen
// afterwards, and lastWarning is the value the door must be left with.
struct WarningCase {
    const char* name;
    std::vector<float> minutesLeft;
    int fives, threes, ones;
    float lastWarning;
};

TEST_F(TimeLimitsTest, WarningsComeOnceAtFiveThreeAndOne) {
    const WarningCase cases[] = {
        {"6 5 5 4: one warning at 5", {6, 5, 5, 4}, 1, 0, 0, 5},
        {"6 4: no warning for the skipped 5", {6, 4}, 0, 0, 0, 0},
        {"6 4 3: the next is at 3", {6, 4, 3}, 0, 1, 0, 3},
        {"a chat credit brings 5 and 3 back", {5, 4, 3, 5, 4, 3}, 2, 2, 0, 3},
        {"down to the last minute", {5, 3, 2, 1, 1}, 1, 1, 1, 1},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both resets keep the cases apart: the first case leaves a 5-minute row and a
        // lastTimeWarning of 5, while the second expects neither.
        lk::WinClear(1);
        lk::door().lastTimeWarning = 0;
        for (float m : c.minutesLeft) lk::checkTimeLeft(m);
        EXPECT_EQ(warnings(5), c.fives);
        EXPECT_EQ(warnings(3), c.threes);
        EXPECT_EQ(warnings(1), c.ones);
        EXPECT_EQ(lk::door().lastTimeWarning, c.lastWarning);
    }
}

TEST_F(TimeLimitsTest, AWarningIsLightRedAndComesBeforeTheLineThatRanTheCheck) {
    setMinutesLeft(5);
    lk::PrintLine("the next line", 0, 1, 7);
    int warning = rowHolding("You have 5 minutes remaining.");
    // Row 0 stands for "not found", so this must hold before the row is used to look up an
    // attribute.
    ASSERT_NE(warning, 0);
    EXPECT_EQ(attributeAt(warning, 1), 0x0C);
    EXPECT_GT(rowHolding("the next line"), warning);
    // The warning's own line did not check again, and the next line checks quietly.
    lk::PrintLine("one more", 0, 1, 7);
    EXPECT_EQ(warnings(5), 1);
}

TEST_F(TimeLimitsTest, NoTimeLeftAtTheFirstCheckEndsTheDoorAtOnce) {
    EXPECT_THROW(lk::checkTimeLeft(0), pc::ProcessExit);
    EXPECT_EQ(lk::door().lastTimeWarning, 99);
    int up = rowHolding("Sorry, but your time is up!");
    ASSERT_NE(up, 0);
    EXPECT_EQ(attributeAt(up, 1), 0x0C);
    EXPECT_EQ(warnings(5) + warnings(3) + warnings(1), 0);
    // The shutdown's own lines followed without a second time-up message.
    EXPECT_GT(rowHolding("Closing Door"), up);
    EXPECT_EQ(countRowsHolding("Sorry, but your time is up!"), 1);
}

TEST_F(TimeLimitsTest, TheWaitWarnsAsTheMinutesRunOutAndThenEndsTheDoor) {
    // The keyboard timeout is set high so that the caller's six minutes run out first; the last
    // expectation confirms that its message never appeared.
    lk::door().keyboardTimeout = 3600;
    setMinutesLeft(6);
    stepMs = 100;
    float oneKey = -1;
    EXPECT_THROW(lk::readInput("", 0, oneKey, 14), pc::ProcessExit);
    EXPECT_EQ(warnings(5), 1);
    EXPECT_EQ(warnings(3), 1);
    EXPECT_EQ(warnings(1), 1);
    EXPECT_GT(rowHolding("Sorry, but your time is up!"),
              rowHolding("You have 1 minute remaining."));
    EXPECT_EQ(rowHolding("keyboard time"), 0);
}

TEST_F(TimeLimitsTest, ScreenSaveFileHoldsTheScreenAndGoesAwayWhenRestored) {
    uint8_t* screen = pc::memoryAt(0xB800, 0);
    // The factor 7 is odd, so any 256 neighbouring bytes all differ and a shifted copy would show.
    // For example, i = 37 gives 262, stored as 6.
    for (int i = 0; i < 4000; ++i) screen[i] = static_cast<uint8_t>(i * 7 + 3);
    lk::saveScreen();
    std::string saved = get("LK40.BSV");
    ASSERT_EQ(saved.size(), 4007u);
    // The header is FD, then segment B800, offset 0 and length 0FA0 (4000), each low byte first.
    // The explicit 7 is needed because the literal contains zero bytes.
    EXPECT_EQ(saved.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
    EXPECT_EQ(saved.substr(7), std::string(reinterpret_cast<char*>(screen), 4000));

    for (int i = 0; i < 4000; ++i) screen[i] = 0;
    lk::saveScreen();  // a later save replaces the file
    EXPECT_EQ(get("LK40.BSV").substr(7), std::string(4000, '\0'));
    // The screen is all zeros by now, so the pattern checked below can only have come from this
    // file.
    put("LK40.BSV", saved);
    lk::restoreScreen();
    for (int i = 0; i < 4000; ++i) ASSERT_EQ(screen[i], static_cast<uint8_t>(i * 7 + 3)) << i;
    EXPECT_FALSE(std::filesystem::exists(file("LK40.BSV")));
}

TEST_F(TimeLimitsTest, MonochromeScreenIsSavedFromItsOwnSegment) {
    build(pc::Adapter::Monochrome, "");
    lk::door().videoSegment = 0xB000;
    pc::poke(0xB000, 0, 'M');
    pc::poke(0xB000, 3999, 0x70);
    lk::saveScreen();
    std::string saved = get("LK40.BSV");
    EXPECT_EQ(saved.substr(0, 3), std::string("\xFD\x00\xB0", 3));
    EXPECT_EQ(saved[7], 'M');
    // Screen offset 3999 follows the 7 header bytes, hence index 4006.
    EXPECT_EQ(static_cast<uint8_t>(saved[4006]), 0x70);
    pc::poke(0xB000, 0, ' ');
    lk::restoreScreen();
    EXPECT_EQ(pc::peek(0xB000, 0), 'M');
}

TEST_F(TimeLimitsTest, ARestoreFromAnAlteredFileStaysInsideTheMachine) {
    // The header names the top of the megabyte and more bytes than the file holds.
    std::string bytes = std::string("\xFD\xFF\xFF\xF0\xFF\xA0\x0F", 7) + std::string(100, 'q');
    put("LK40.BSV", bytes);
    lk::restoreScreen();
    EXPECT_EQ(pc::peek(0xFFFF, 0xFFF0), 'q');
    // From offset FFF0 only 16 bytes fit before the segment ends; the 100th byte, index 99,
    // therefore lands at offset 83.
    EXPECT_EQ(pc::peek(0xFFFF, 0x0000 + 99 - 16), 'q');  // the offset wrapped in its segment
    EXPECT_FALSE(std::filesystem::exists(file("LK40.BSV")));

    lk::restoreScreen();  // no file at all: nothing to put back
    EXPECT_FALSE(std::filesystem::exists(file("LK40.BSV")));
}

}  // namespace
