// The clock's parts, the 12-hour reading and the program's random numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/pc.h"
#include "tests/support/LocalDoorWorld.h"
#include "util/clockparts.h"
#include "util/timerandom.h"

namespace {

namespace fs = std::filesystem;

class ClockAndRandom : public localdoor::LocalDoorWorld {};

TEST_F(ClockAndRandom, ClockHelpers) {
    clock().set({2026, 3, 1}, 23, 59, 58, 900);
    float h = 0, m = 0, s = 0;
    double whole = 0;
    lk::GetClockParts(h, m, s, whole);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(m, 59);
    EXPECT_EQ(s, 58);
    // 23 * 3600 + 59 * 60 + 58 = 86398; the 900 ms are dropped, not rounded up to midnight.
    EXPECT_EQ(whole, 86398);

    struct Case {
        float hour, minute;
        const char* text;
        float hourAfter;
    };
    // Hours above 12 lose 12, so 24 reads 12, while 0 stays 0. Minutes get no leading zero: 13 and
    // 5 give "1:5".
    const Case cases[] = {{13, 5, "1:5", 1},
                          {0, 30, "0:30", 0},
                          {24, 0, "12:0", 12},
                          {12, 59, "12:59", 12},
                          {23, 7, "11:7", 11}};
    for (const Case& c : cases) {
        // The call rewrites its hour argument, so each case passes a copy and checks what is left
        // in it.
        float hour = c.hour;
        EXPECT_EQ(lk::FormatClock12(hour, c.minute), c.text);
        EXPECT_EQ(hour, c.hourAfter);
    }
}

TEST_F(ClockAndRandom, RandomBetweenStaysInItsRange) {
    std::set<float> seen;
    for (int i = 0; i < 300; ++i) {
        // 55 ms is about one tick of the PC's 18.2 Hz timer, so the draws fall on different
        // moments.
        clock().advanceMs(55);
        float v = lk::RandomBetween(3, 10);
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 9);
        EXPECT_EQ(v, std::floor(v));
        seen.insert(v);
    }
    // The upper bound is excluded: 3 to 10 gives the seven whole numbers 3 to 9, and 300 draws
    // must meet each of them.
    EXPECT_EQ(seen.size(), 7u);
}

TEST_F(ClockAndRandom, RandomBetweenInOneTickGoesOnAndANewDayDrawsAnew) {
    // Five calls inside one clock tick continue one sequence instead of repeating its start.
    clock().set({2026, 3, 1}, 3, 0, 0, 0);
    std::vector<float> firstNight;
    for (int i = 0; i < 5; ++i) firstNight.push_back(lk::RandomBetween(0, 1000000));
    // The clock stands still here, so a generator started afresh on each call would give one value
    // five times.
    EXPECT_GT(std::set<float>(firstNight.begin(), firstNight.end()).size(), 1u);
    // The same moment of the next night starts somewhere else.
    clock().set({2026, 3, 2}, 3, 0, 0, 0);
    std::vector<float> nextNight;
    for (int i = 0; i < 5; ++i) nextNight.push_back(lk::RandomBetween(0, 1000000));
    // Only the date differs between the two runs, so this fails if the sequence depends on the
    // time of day alone.
    EXPECT_NE(firstNight, nextNight);
}

}  // namespace
