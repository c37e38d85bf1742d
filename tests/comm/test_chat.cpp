// The sysop's chat inside readInput: its texts and colours, the shared line with its wrap at
// column 79, what it saves and gives back, and the minutes it credits.
#include <gtest/gtest.h>

#include <string>

#include "comm/input.h"
#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "tests/comm/test_input_world.h"

namespace {

using namespace inputworld;

class ChatTest : public InputWorld {
  protected:
    std::string greeting() const { return "Hello, JOHN SMITH. This is Ada Sysop. "; }
};

TEST_F(ChatTest, ChatFromAPromptShowsItsTextsAndThePromptAgain) {
    float noLimit = 0;
    type("ab");
    press(kF10);
    type("hi");
    press(kEscKey);
    type("c\r");
    lk::readInput("Say: ", 0, noLimit, 14);

    EXPECT_EQ(lk::door().lastInput, "abc");
    int started = rowHolding("Sysop started chat at 12:00");
    ASSERT_NE(started, 0);
    EXPECT_EQ(rowText(started), "Sysop started chat at 12:00");
    EXPECT_EQ(attributeAt(started, 1), 0x0F);
    // One line end after the start text and one more before the greeting.
    EXPECT_EQ(rowText(started + 2), greeting() + "hi");
    EXPECT_EQ(attributeAt(started + 2, 1), 0x0A);
    EXPECT_EQ(attributeAt(started + 2, static_cast<int>(greeting().size()) + 1), 0x0A);
    int ended = rowHolding("Sysop ended chat at 12:00");
    ASSERT_GT(ended, started);
    // A line end and two more, then the prompt and what was typed before F10, then the rest.
    EXPECT_EQ(rowText(ended + 3), "Say: abc");
    EXPECT_EQ(attributeAt(ended + 3, 1), 0x0E);
    EXPECT_EQ(attributeAt(ended + 3, 6), 0x0B);
}

TEST_F(ChatTest, ModeFiveChatsAtOnceAndGivesEverythingBack) {
    lk::DoorState& d = lk::door();
    d.lastInput = "kept";
    d.allowedChars = "xyz";
    d.inputEchoMask = "#";
    d.echoOff = 1;
    float maxLength = 3;
    type("hello there\rsecond");
    press(kF10);  // during chat F10 does nothing
    press(kEscKey);
    lk::readInput("", 5, maxLength, 14);

    EXPECT_EQ(maxLength, 3);
    EXPECT_EQ(d.lastInput, "kept");
    EXPECT_EQ(d.allowedChars, "xyz");
    EXPECT_EQ(d.inputEchoMask, "#");
    EXPECT_EQ(d.echoOff, 1);
    EXPECT_EQ(countRowsHolding("Sysop started chat"), 1);
    int started = rowHolding("Sysop started chat");
    // During chat every key shows as typed, whatever the echo settings were; CR starts a line.
    EXPECT_EQ(rowText(started + 2), greeting() + "hello there");
    EXPECT_EQ(rowText(started + 3), "second");
    EXPECT_NE(rowHolding("Sysop ended chat"), 0);
}

TEST_F(ChatTest, BackSpaceRubsOutTheLastCharacterOfTheChatLine) {
    float noLimit = 0;
    type("abc\b\bd");
    press(kEscKey);
    lk::readInput("", 5, noLimit, 14);
    EXPECT_EQ(rowText(rowHolding("Sysop started chat") + 2), greeting() + "ad");
}

TEST_F(ChatTest, AWordCrossingColumn79MovesWholeToTheNextLine) {
    float noLimit = 0;
    int free = 78 - static_cast<int>(greeting().size());  // columns left up to column 78
    std::string filler(free - 10, 'x');
    type(filler + " wordy12345");  // the word reaches column 79 while it is typed
    press(kEscKey);
    lk::readInput("", 5, noLimit, 14);

    int line = rowHolding("Sysop started chat") + 2;
    EXPECT_EQ(rowText(line), greeting() + filler);
    EXPECT_EQ(rowText(line + 1), "wordy12345");
    // The rubbed-out cells are blanks again, the blank before the word included.
    EXPECT_EQ(row(line).substr(greeting().size() + filler.size()),
              std::string(80 - greeting().size() - filler.size(), ' '));
}

TEST_F(ChatTest, ALineWithoutABlankIsContinuedByTheScreensOwnWrap) {
    float noLimit = 0;
    press(kEnterKey);  // a fresh chat line at column 1
    type(std::string(78, 'a') + "bcd" + "\b");
    press(kEscKey);
    lk::readInput("", 5, noLimit, 14);

    int line = rowHolding(std::string(78, 'a'));
    ASSERT_NE(line, 0);
    EXPECT_EQ(row(line), std::string(78, 'a') + "bc");
    // The chat line started afresh at column 79: the back space took only the "d".
    EXPECT_EQ(rowText(line + 1), "");
}

TEST_F(ChatTest, TheMaskedTextBeforeTheChatIsShownMaskedAgain) {
    lk::door().inputEchoMask = "*";
    float noLimit = 0;
    type("pw");
    press(kF10);
    press(kEscKey);
    type("\r");
    lk::readInput("Password: ", 0, noLimit, 14);
    EXPECT_EQ(lk::door().lastInput, "pw");
    EXPECT_EQ(countRowsHolding("Password: **"), 2);
    EXPECT_EQ(rowHolding("Password: pw"), 0);
}

TEST_F(ChatTest, TypedAtSignsAndColourCodesAreShownNotActedOn) {
    float noLimit = 0;
    type("@X1F@CLS@");
    press(kF10);
    press(kEscKey);
    type("\r");
    lk::readInput("> ", 0, noLimit, 14);
    EXPECT_EQ(countRowsHolding("> @X1F@CLS@"), 2);
}

TEST_F(ChatTest, AChatAcrossMidnightCreditsItsWholeMinutes) {
    clock().set({2026, 1, 15}, 23, 58, 30);
    setMinutesLeft(30);
    lk::DoorState& d = lk::door();
    float logoffBefore = d.logoffMinute;
    stepMs = 100;
    keyAt(160, kEscKey);  // 00:01:10
    float noLimit = 0;
    lk::readInput("", 5, noLimit, 14);
    EXPECT_EQ(d.logoffMinute, logoffBefore + 2);
    EXPECT_EQ(d.timeAdjustment, 2);
    EXPECT_NE(rowHolding("Sysop ended chat at 00:01"), 0);
}

struct CreditCase {
    const char* name;
    int startH, startM, startS;
    int endH, endM, endS;
    float minutes;
};

TEST_F(ChatTest, CreditIsTheWholeMinutesOfTheChatRoundedDown) {
    const CreditCase cases[] = {
        {"under a minute", 12, 0, 0, 12, 0, 59, 0},
        {"a minute and a second", 12, 0, 0, 12, 1, 1, 1},
        {"ten and a half", 9, 15, 10, 9, 25, 40, 10},
        {"across midnight", 23, 58, 30, 0, 1, 10, 2},
        {"the last second of the day", 23, 59, 59, 0, 0, 30, 0},
    };
    for (const CreditCase& c : cases) {
        SCOPED_TRACE(c.name);
        lk::door().logoffMinute = 100;
        lk::door().timeAdjustment = 5;
        clock().set({2026, 1, 15}, c.startH, c.startM, c.startS);
        float start = lk::wholeSecondsNow();
        clock().set({2026, 1, c.endH < c.startH ? 16 : 15}, c.endH, c.endM, c.endS);
        lk::creditChatTime(start);
        EXPECT_EQ(lk::door().logoffMinute, 100 + c.minutes);
        EXPECT_EQ(lk::door().timeAdjustment, 5 + c.minutes);
    }
}

}  // namespace

// What a caller's terminal sends, typed in a chat or at a prompt: a sequence (a key with no
// character, or one that would blank or move a screen) is swallowed whole, DEL rubs out as BS does,
// and the control codes that are left show in the sysop's window as characters, acting on nothing.
TEST_F(ChatTest, ACallersSequencesAreKeysAndItsControlCodesActOnNothing) {
    const std::string typed =
        "\x1b[2J\x1b[5;1Hfakx\x7f"
        "e\x1b[A\x1bOS\x0c\x07!";
    const std::string kept = "fake\x0c\x07!";
    for (const bool inChat : {true, false}) {
        SCOPED_TRACE(inChat ? "in a chat" : "at a prompt");
        fresh(12, 0, 0);
        goRemote();
        lk::WinWrite(1, "the sysop's notes\r\n");
        stepMs = 10;
        if (inChat) press(kF10);
        callerAt(1, typed);
        if (inChat) {
            keyAt(3, kEscKey);
        } else {
            callerAt(3, "\r");
        }
        float noLimit = 0;
        lk::readInput(inChat ? "" : "Name: ", inChat ? 5 : 0, noLimit, 14);

        EXPECT_EQ(rowText(1), "the sysop's notes");
        const int shown = inChat ? rowHolding("Sysop started chat") + 2 : rowHolding("Name: ");
        ASSERT_GT(shown, 1);
        EXPECT_EQ(rowText(shown), (inChat ? greeting() : "Name: ") + kept);
        if (!inChat) {
            EXPECT_EQ(lk::door().lastInput, kept);
        }
        // The caller's terminal got back what was kept and the rub-out, and no byte of a
        // sequence (a chat puts its colour before each key).
        std::string echoed = line->sent();
        const std::string colour = lk::AnsiColorString(lk::door().defaultForeground, 0);
        for (size_t at; (at = echoed.find(colour)) != std::string::npos;)
            echoed.erase(at, colour.size());
        EXPECT_NE(echoed.find("fakx\b \be\x0c\x07!"), std::string::npos) << echoed;
        EXPECT_EQ(echoed.find("[A"), std::string::npos);
        EXPECT_EQ(echoed.find("[2J"), std::string::npos);
    }
}
