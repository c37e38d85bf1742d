// The door's timed waits: sendRemote waiting for room in the transmit ring, the stalled line,
// texts longer than the ring, and waitSeconds across midnight.
#include <gtest/gtest.h>

#include <string>

#include "comm/commport.h"
#include "comm/serial.h"
#include "door/doorstate.h"
#include "tests/comm/test_commport_world.h"

namespace {

using commworld::CommWorld;

class Waits : public CommWorld {
  protected:
    int queued() {
        int16_t sent = 0, queued = 0;
        lk::comTxStatus(1, sent, queued);
        return queued;
    }
    // Lets the UART hand everything queued to the line.
    void drain() {
        line->unlimitedHostRoom();
        for (int turn = 0; turn < 1'000'000 && queued() > 0; ++turn) pc::idle();
    }
};

TEST_F(Waits, SendRemoteQueuesAWholeTextOnlyWhenItFits) {
    lk::openCommPort("", "");
    line->setHostRoom(0);
    ASSERT_EQ(lk::comSend(1, std::string(8000, 'a')), 0);
    ASSERT_GE(queued(), 7999);  // the first byte may already stand in the holding register
    // The line takes a byte every 10 ms of the clock, and the clock moves 1 ms a turn of the
    // machine.
    size_t outAtSend = 0;
    int64_t lastGrant = pcm().clock().nowMs();
    driveClock(1);
    everyPump = [&] {
        if (pcm().clock().nowMs() - lastGrant < 10) return;
        lastGrant = pcm().clock().nowMs();
        line->setHostRoom(1);
    };
    lk::sendRemote(std::string(300, 'b'));
    outAtSend = line->sent().size();
    everyPump = nullptr;
    // 8192 - 300 = 7892 still queued at most: at least 108 bytes had left the ring (one of them
    // may still stand in the UART's holding register), and the wait ended soon after.
    EXPECT_GE(outAtSend + 1, 108u);
    EXPECT_LE(outAtSend, 140u);
    EXPECT_EQ(line->sent().find('b'), std::string::npos);
    drain();
    EXPECT_EQ(line->sent(), std::string(8000, 'a') + std::string(300, 'b'));
}

TEST_F(Waits, ATextLongerThanTheRingGoesOutInOrder) {
    lk::openCommPort("", "");
    std::string text;
    for (int i = 0; i < 20000; ++i) text += static_cast<char>('A' + i % 26);
    driveClock(1);
    lk::sendRemote(text);
    drain();
    EXPECT_EQ(line->sent(), text);
}

TEST_F(Waits, ALineThatNeverDrainsEndsTheDoorAfterAMinute) {
    lk::openCommPort("", "");
    line->setHostRoom(0);
    ASSERT_EQ(lk::comSend(1, std::string(8000, 'a')), 0);
    const double start = secondsOfDay();
    double endedAt = 0;
    driveClock(50);
    everyPump = [&] {
        if (endedAt == 0 && lk::door().portSpeed == 1) endedAt = secondsOfDay();
    };
    startupworld::Ending end = run([] { lk::sendRemote(std::string(300, 'b')); });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_GE(rowWith("Carrier Dropped..."), 0);
    EXPECT_GE(endedAt - start, lk::kStalledLineSeconds - 1);
    EXPECT_LE(endedAt - start, lk::kStalledLineSeconds + 1);
}

TEST_F(Waits, WaitSecondsRunsOnAcrossMidnight) {
    struct Case {
        int hour, minute, second, ms;
        float n;
        double endsFrom, endsBy;  // seconds of the next reading's day
    } cases[] = {
        {23, 59, 59, 500, 1, 0.0, 0.1},     {23, 59, 58, 200, 5, 3.0, 3.1},
        {12, 0, 0, 0, 1, 43201.0, 43201.1}, {12, 0, 0, 900, 2, 43202.0, 43202.1},
        {12, 0, 0, 0, 0, 43200.0, 43200.1},
    };
    for (const Case& c : cases) {
        for (bool remote : {false, true}) {
            SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                         std::to_string(c.second) + "." + std::to_string(c.ms) +
                         (remote ? " remote" : " local"));
            fresh();
            clock().set({2026, 1, 15}, c.hour, c.minute, c.second, c.ms);
            if (remote)
                lk::openCommPort("", "");
            else
                lk::door().portSpeed = 1;
            // In local mode nothing touches the port; the scripted line still moves the clock.
            pc::inp(0x3FF);
            driveClock(5);
            lk::waitSeconds(c.n);
            EXPECT_GE(secondsOfDay(), c.endsFrom);
            EXPECT_LT(secondsOfDay(), c.endsBy);
            EXPECT_EQ(lk::door().portSpeed, remote ? 2400 : 1);
            lk::comClose(1);
        }
    }
}

}  // namespace
