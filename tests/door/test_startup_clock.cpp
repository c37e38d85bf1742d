// minutesLeftNow: the caller's minutes from logoffMinute, counting on across midnight and never
// handing an expired call a new day.
#include <gtest/gtest.h>

#include "door/doorstate.h"
#include "door/startup.h"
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
    struct Reading {
        int day, hour, minute, second;
        float left;
    };
    struct Case {
        int hour, minute;
        float minutes;
        std::vector<Reading> readings;
    } cases[] = {
        {12,
         0,
         500,
         {{15, 12, 0, 0, 500},
          {15, 12, 0, 59, 500},
          {15, 20, 19, 59, 1},
          {15, 20, 20, 0, 0},
          {15, 21, 0, 0, 0},
          {15, 23, 59, 0, 0}}},
        // Past midnight the call goes on counting down.
        {23,
         30,
         60,
         {{15, 23, 30, 0, 60},
          {15, 23, 59, 30, 31},
          {16, 0, 0, 0, 30},
          {16, 0, 10, 0, 20},
          {16, 0, 30, 0, 0},
          {16, 1, 0, 0, 0}}},
        {22, 0, 1440, {{15, 22, 0, 0, 1440}, {16, 21, 59, 0, 1}, {16, 22, 0, 0, 0}}},
        {8, 0, 0, {{15, 8, 0, 0, 0}, {15, 8, 1, 0, 0}}},
        {8, 0, -5, {{15, 8, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour * 100 + c.minute);
        lk::resetDoorState();
        at(15, c.hour, c.minute);
        startCall(c.minutes);
        for (const Reading& r : c.readings) {
            at(r.day, r.hour, r.minute, r.second);
            EXPECT_EQ(lk::minutesLeftNow(), r.left)
                << r.day << " " << r.hour << ":" << r.minute << ":" << r.second;
        }
    }
}

TEST_F(MinutesLeft, ChatCreditMovesTheEnd) {
    at(15, 23, 50);
    startCall(5);
    lk::door().logoffMinute += 20;  // the chat's credit
    at(16, 0, 5);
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
    at(16, 0, 20);
    EXPECT_EQ(lk::minutesLeftNow(), 9);
}

}  // namespace
