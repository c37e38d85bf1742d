// An 8250 has no flow control of its own: whether output waits for CTS is the driver's rule. The
// host's own hold on CTS (a device's kernel queue) follows what the UART sees the driver do.
#include <gtest/gtest.h>

#include "tests/comm/test_serial_fixture.h"

namespace {

using serialtest::SerialDriver;

TEST_F(SerialDriver, TheHostHoldsForCtsOnlyWhileTheDriverDoes) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comSetCtsFlow(1, 1), 0);
    line->setCts(false);
    poll(4);
    ASSERT_EQ(lk::comSend(1, "goodbye"), 0);
    tick(3);
    EXPECT_EQ(line->takeSent(), "") << "the driver holds its ring while CTS is low";
    EXPECT_TRUE(line->ctsHold()) << "and so does the host";

    // The shutdown turns the driver's CTS flow off: the goodbye goes with CTS low, and the host
    // must not hold it back.
    ASSERT_EQ(lk::comSetCtsFlow(1, 0), 0);
    tick(3);
    EXPECT_EQ(line->takeSent(), "goodbye");
    EXPECT_FALSE(line->ctsHold());

    line->setCts(true);
    poll(2);
    EXPECT_TRUE(line->ctsHold()) << "CTS up again: the host holds for it again";
    ASSERT_EQ(lk::comSetCtsFlow(1, 1), 0);
    line->setCts(false);
    poll(2);
    ASSERT_EQ(lk::comSend(1, "more"), 0);
    tick(3);
    EXPECT_EQ(line->takeSent(), "");
    EXPECT_TRUE(line->ctsHold()) << "a driver that holds never lets the host go";
}

}  // namespace
