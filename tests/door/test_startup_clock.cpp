// minutesLeftNow: the caller's minutes from logoffMinute, counting on across midnight and never
// handing an expired call a new day.
#include <gtest/gtest.h>

#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "tests/support/TestWorld.h"

namespace {

class MinutesLeft : public testworld::TestWorld {
  protected:
    // What a reader does when it starts the caller's clock.
    void startCall(float minutes) {
        int32_t day = 0, minute = 0;
        lk::readDayAndMinute(day, minute);
        lk::door().minutesAtEntry = minutes;
        lk::door().logoffMinute = static_cast<float>(minute) + minutes;
        lk::door().minutesLeft = lk::minutesLeftNow();
    }
    void at(int day, int hour, int minute, int second = 0, int ms = 0) {
        clock().set({2026, 1, day}, hour, minute, second, ms);
    }
};

TEST_F(MinutesLeft, CountsDownAndStopsAtZero) {
    // A call starts on the 15th at start (hh:mm) with so many minutes; the reading is taken on
    // day at hh:mm:ss. The clock reads at the tick's resolution, just below a whole minute at its
    // first millisecond, so starts and readings stand a second or more into their minute.
    struct Case {
        int startHour, startMinute;
        float minutes;
        int day, hour, minute, second;
        float left;
    } cases[] = {
        {12, 0, 500, 15, 12, 0, 1, 500},
        {12, 0, 500, 15, 12, 0, 59, 500},
        {12, 0, 500, 15, 20, 19, 59, 1},
        {12, 0, 500, 15, 20, 20, 1, 0},
        {12, 0, 500, 15, 21, 0, 1, 0},
        {12, 0, 500, 15, 23, 59, 1, 0},
        // Past midnight the call goes on counting down, and an expired call stays expired.
        {23, 30, 60, 15, 23, 59, 30, 31},
        {23, 30, 60, 16, 0, 0, 1, 30},
        {23, 30, 60, 16, 0, 10, 1, 20},
        {23, 30, 60, 16, 0, 30, 1, 0},
        {23, 30, 60, 16, 1, 0, 1, 0},
        {22, 0, 1440, 15, 22, 0, 1, 1440},
        {22, 0, 1440, 16, 21, 59, 1, 1},
        {22, 0, 1440, 16, 22, 0, 1, 0},
        {8, 0, 0, 15, 8, 0, 1, 0},
        {8, 0, 0, 15, 8, 1, 1, 0},
        {8, 0, -5, 15, 8, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.startHour << ":" << c.startMinute << " +" << c.minutes << ", read on "
                     << c.day << " at " << c.hour << ":" << c.minute << ":" << c.second);
        lk::resetDoorState();
        at(15, c.startHour, c.startMinute, 1);
        startCall(c.minutes);
        at(c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(lk::minutesLeftNow(), c.left);
    }
}

TEST_F(MinutesLeft, ChatCreditMovesTheEnd) {
    at(15, 23, 50, 1);
    startCall(5);
    lk::door().logoffMinute += 20;  // the chat's credit
    at(16, 0, 5, 1);
    EXPECT_EQ(lk::minutesLeftNow(), 10);
}

// The reader took its minute at 23:59 and the first reading came at 00:00: the call is still
// the one that began the day before.
TEST_F(MinutesLeft, AClockStartedAtTheLastMinuteOfTheDay) {
    at(15, 23, 59, 59, 990);
    int32_t day = 0, minute = 0;
    lk::readDayAndMinute(day, minute);
    ASSERT_EQ(minute, 1439);
    lk::door().minutesAtEntry = 30;
    lk::door().logoffMinute = static_cast<float>(minute) + 30;
    at(16, 0, 0, 0, 10);
    EXPECT_EQ(lk::minutesLeftNow(), 29);
    at(16, 0, 20, 1);
    EXPECT_EQ(lk::minutesLeftNow(), 9);
}

}  // namespace
