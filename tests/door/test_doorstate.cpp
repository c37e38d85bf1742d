// DoorState's initial values and the fixed-width caller fields the write-backs rely on.
#include <gtest/gtest.h>

#include <string>

#include "door/doorstate.h"
#include "door/fixed_text.h"

namespace {

TEST(DoorState, StartsEmptyWithTheDefaultBbsType) {
    lk::resetDoorState();
    const lk::DoorState& d = lk::door();
    EXPECT_EQ(d.bbsType, "PCB14");
    EXPECT_EQ(d.portSpeed, 0);
    EXPECT_EQ(d.logoffMinute, 0);
    EXPECT_TRUE(d.userName.empty());
    EXPECT_TRUE(d.allowedChars.empty());
    // Fixed fields no reader filled hold zero bytes at their full width.
    EXPECT_EQ(d.caller.city.str(), std::string(24, '\0'));
    EXPECT_EQ(d.caller.conferences.str(), std::string(50, '\0'));
    EXPECT_EQ(d.caller.byteLimit, 0);
}

TEST(DoorState, ResetForgetsTheCall) {
    lk::door().userName = "JOHN SMITH";
    lk::door().caller.password = "SECRET";
    lk::door().callDay = 20000;
    lk::resetDoorState();
    EXPECT_TRUE(lk::door().userName.empty());
    EXPECT_EQ(lk::door().caller.password.str(), std::string(12, '\0'));
    EXPECT_EQ(lk::door().callDay, 0);
}

TEST(FixedText, PadsWithBlanksAndCutsToItsWidth) {
    lk::FixedText<5> f;
    f = "AB";
    EXPECT_EQ(f.str(), "AB   ");
    f = "ABCDEFG";
    EXPECT_EQ(f.str(), "ABCDE");
    f = "";
    EXPECT_EQ(f.str(), "     ");
    EXPECT_EQ(lk::FixedText<1>::width(), 1u);
}

}  // namespace
