// A display file to a caller who reads slowly: every byte arrives whole and in order while the
// caller takes anything at all, and only a line that takes nothing for a minute counts as gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "comm/commport.h"
#include "door/doorstate.h"
#include "output/screen.h"
#include "tests/comm/test_commport_world.h"

namespace {

using commworld::CommWorld;

class SlowCaller : public CommWorld {
  protected:
    // Lines well past what the ring holds, each one different, so a cut or a swap shows.
    std::string screen(int lines) {
        std::string text;
        char line[64];
        for (int i = 1; i <= lines; ++i) {
            std::snprintf(line, sizeof line, "Line %05d of the welcome screen, read slowly\r\n", i);
            text += line;
        }
        return text;
    }
    double elapsed(double start) { return secondsOfDay() - start; }
    // The clock moves a millisecond every ten pumps of the line: the door's own port accesses (a
    // pump each) then cost far less of the caller's time than the caller's reading does.
    void driveClockSlowly() {
        scripted->onPump = [this] {
            if (++pumps > 20'000'000) throw std::runtime_error("the wait never ended");
            if (pumps % 10 == 0) clock().advanceMs(1);
            if (everyPump) everyPump();
        };
    }
};

TEST_F(SlowCaller, ACallerReadingSlowlyGetsEveryByteAndKeepsTheCall) {
    for (std::size_t rate : {240u, 30u}) {
        SCOPED_TRACE("bytes a second: " + std::to_string(rate));
        fresh();
        const std::string text = screen(1200);  // 56 KB: the caller is still reading at 90 s
        put("SLOW.ANS", text);
        lk::openCommPort("", "");
        line->setHostRate(rate, clock_);
        const double start = secondsOfDay();
        std::size_t gotBy90 = 0;
        bool keptBy90 = false;
        driveClockSlowly();
        everyPump = [&] {
            if (keptBy90 || elapsed(start) < 90) return;
            keptBy90 = lk::door().portSpeed == 2400;
            gotBy90 = line->sent().size();
            line->unlimitedHostRoom();  // the rest at once, to compare the whole screen
        };
        startupworld::Ending end = run([] {
            lk::ShowFile("SLOW.ANS", 0, 0, 0);
            lk::flushRemote();
        });
        EXPECT_FALSE(end.exited);
        EXPECT_TRUE(keptBy90);
        EXPECT_LT(rowWith("Carrier Dropped..."), 0);
        // The caller read at its own speed for the 90 seconds, and nothing was lost or reordered.
        EXPECT_GE(gotBy90, rate * 88);
        EXPECT_LE(gotBy90, rate * 91);
        EXPECT_EQ(line->sent(), text);
        lk::comClose(1);
    }
}

TEST_F(SlowCaller, ACallerTakingNothingForAMinuteIsGone) {
    put("SLOW.ANS", screen(400));
    lk::openCommPort("", "");
    line->setHostRate(0, clock_);
    const double start = secondsOfDay();
    double endedAt = 0;
    driveClockSlowly();
    everyPump = [&] {
        if (endedAt == 0 && lk::door().portSpeed == 1) endedAt = secondsOfDay();
    };
    startupworld::Ending end = run([] { lk::ShowFile("SLOW.ANS", 0, 0, 0); });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_GE(rowWith("Carrier Dropped..."), 0);
    EXPECT_GE(endedAt - start, lk::kStalledLineSeconds);
    EXPECT_LE(endedAt - start, lk::kStalledLineSeconds + 2);
    EXPECT_EQ(line->sent(), "");
}

}  // namespace
