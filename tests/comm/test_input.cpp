// readInput in a local call: lengths, echo, dropped keys, line ends and the keyboard time-out.
#include <gtest/gtest.h>

#include <string>

#include "comm/input.h"
#include "door/doorstate.h"
#include "tests/comm/test_input_world.h"

namespace {

using inputworld::InputWorld;
using namespace inputworld;

class InputTest : public InputWorld {};

struct LengthCase {
    const char* name;
    float maxLength;
    std::string keys;
    std::string answer;
    std::string shown;  // what the door window's first row holds afterwards
};

TEST_F(InputTest, MaxLengthDecidesWhenTheAnswerIsComplete) {
    const LengthCase cases[] = {
        {"one key is the answer", -1, "yz", "y", "y"},
        {"one key: Enter gives an empty answer", -1, "\r", "", ""},
        {"one key: back space on nothing writes nothing", -1, "\bq", "q", "q"},
        {"no limit", 0, "hello world\r", "hello world", "hello world"},
        {"three: the fourth key is dropped", 3, "abcd\r", "abc", "abc"},
        {"three: back space makes room", 3, "abc\bxy\r", "abx", "abx"},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        lk::door().activeWindow = 1;
        lk::WinClear(1);
        type(c.keys);
        float maxLength = c.maxLength;
        lk::readInput("", 0, maxLength, 14);
        EXPECT_EQ(lk::door().lastInput, c.answer);
        EXPECT_EQ(rowText(1), c.shown);
        EXPECT_EQ(maxLength, c.maxLength);
        // Keys left over (after a one-key answer) are not for the next case.
        forgetTyping();
    }
}

TEST_F(InputTest, HoldInputLineKeepsTheCursorOnTheAnswersLine) {
    float oneKey = -1;
    lk::door().holdInputLine = 1;
    type("k");
    lk::readInput("Go? ", 0, oneKey, 14);
    int r = 0, c = 0;
    cursor(r, c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 6);
    EXPECT_EQ(lk::door().holdInputLine, 0);

    type("k");
    lk::readInput("Go? ", 0, oneKey, 14);
    cursor(r, c);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 1);
}

TEST_F(InputTest, PromptInItsColourAndLineEndsBeforeTheAnswer) {
    float noLimit = 0;
    type("ab\r");
    lk::readInput("Name?", 2, noLimit, 14);
    EXPECT_EQ(rowText(1), "Name?");
    EXPECT_EQ(attributeAt(1, 1), 0x0E);
    EXPECT_EQ(rowText(2), "");
    EXPECT_EQ(rowText(3), "ab");
    EXPECT_EQ(attributeAt(3, 1), 0x0B);  // typed text in the default colour
}

TEST_F(InputTest, EchoMaskShowsTheMaskAndKeepsTheRealCharacters) {
    lk::door().inputEchoMask = "*";
    float noLimit = 0;
    type("pw\bxy\r");
    lk::readInput("", 0, noLimit, 14);
    EXPECT_EQ(lk::door().lastInput, "pxy");
    EXPECT_EQ(rowText(1), "***");
}

TEST_F(InputTest, EchoOffEchoesNothingButBackSpaceStillRubsOut) {
    lk::door().echoOff = 1;
    float noLimit = 0;
    lk::WinWrite(1, "ab");
    type("xy\b\r");
    lk::readInput("", 0, noLimit, 14);
    EXPECT_EQ(lk::door().lastInput, "x");
    // The one back space went out as BS, blank, BS over what stood there.
    EXPECT_EQ(rowText(1), "a");
}

TEST_F(InputTest, KeysOutsideAllowedCharsAreDropped) {
    lk::door().allowedChars = "YNyn";
    float oneKey = -1;
    type("x7 n");
    lk::readInput("", 0, oneKey, 14);
    EXPECT_EQ(lk::door().lastInput, "n");
    EXPECT_EQ(rowText(1), "n");
}

TEST_F(InputTest, LocalEscapeOutsideChatIsAnOrdinaryKey) {
    float noLimit = 0;
    type(
        "\x1b"
        "a\r");
    lk::readInput("", 0, noLimit, 14);
    EXPECT_EQ(lk::door().lastInput,
              "\x1b"
              "a");
}

struct TimeoutCase {
    const char* name;
    int hour, minute, second;
};

// The time-out ends the door after keyboardTimeout idle seconds, whenever the wait began:
// a deadline set shortly before midnight is met after midnight.
TEST_F(InputTest, KeyboardTimeOutEndsTheDoorAlsoAcrossMidnight) {
    const TimeoutCase cases[] = {
        {"midday", 12, 0, 0},
        {"idle from 23:55", 23, 55, 0},
        {"idle from 23:58:20", 23, 58, 20},
    };
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.hour, c.minute, c.second);
        stepMs = 100;
        int64_t startMs = clock().nowMs();
        float noLimit = 0;
        EXPECT_THROW(lk::readInput("", 0, noLimit, 14), pc::ProcessExit);
        double waited = (clock().nowMs() - startMs) / 1000.0;
        EXPECT_GE(waited, 299.0);
        EXPECT_LT(waited, 310.0);  // the closing sequence's pauses come after the message
        EXPECT_NE(rowHolding("Sorry, but your keyboard time has expired!"), 0);
    }
}

TEST_F(InputTest, OnlyAnAcceptedKeyRenewsTheDeadline) {
    lk::door().allowedChars = "abc";
    stepMs = 100;
    keyAt(200, 'z');       // dropped: no renewal
    keyAt(250, kBackKey);  // nothing to rub out: no renewal
    keyAt(280, 'a');       // accepted at 280 s: the deadline moves to 580 s
    int64_t startMs = clock().nowMs();
    float noLimit = 0;
    EXPECT_THROW(lk::readInput("", 0, noLimit, 14), pc::ProcessExit);
    double expiredAfter = (clock().nowMs() - startMs) / 1000.0;
    EXPECT_GE(expiredAfter, 579.0);
    EXPECT_EQ(lk::door().lastInput, "a");
}

TEST_F(InputTest, TheStatusLineFollowsTheClockWhileTheDoorWaits) {
    stepMs = 100;
    keyAt(65, 'q');  // 12:01:05
    float oneKey = -1;
    lk::readInput("", 0, oneKey, 14);
    EXPECT_NE(row(25).find("12:01"), std::string::npos) << row(25);
    EXPECT_NE(row(24).find("Timeleft :  59"), std::string::npos) << row(24);
}

TEST_F(InputTest, AKeyInTimeEndsTheWaitWithoutTimeOut) {
    stepMs = 100;
    keyAt(290, 'q');
    float oneKey = -1;
    lk::readInput("", 0, oneKey, 14);
    EXPECT_EQ(lk::door().lastInput, "q");
    EXPECT_EQ(rowHolding("keyboard time"), 0);
}

}  // namespace
