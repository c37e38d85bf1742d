// The line pipeline on the local side: colour codes, macros in the walk, line ends.
#include <gtest/gtest.h>

#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "output/localwindow.h"
#include "tests/output/OutputWorld.h"

namespace {

using outputtest::OutputWorld;
using Pos = std::pair<int, int>;

// Sends text through the line pipeline for a local call and checks what reaches the screen and
// what changes in DoorState. The colour lives in two places, the window's attribute and the
// current foreground and background pair, and the tests compare both. Printing a line can also
// refresh the minutes left, worked out from the logoff minute and the clock, and emitting text
// redraws the status line with the user's name. The set-up supplies that logoff minute and name
// once the base has defined the windows.
class LineOutput : public OutputWorld {
  protected:
    void SetUp() override {
        OutputWorld::SetUp();
        lk::door().logoffMinute = 12 * 60 + 45;  // the manual clock reads 12:00: 45 minutes left
        lk::door().userName = "Bob Baker";
    }
};

TEST_F(LineOutput, AnsiColorStringForColourPairs) {
    // A foreground of 8 or more becomes a leading 1 plus the colour less 8: 14 is 8 + 6, giving
    // 1;33. A background of 8 or more does the same with blink, so 9 gives 44 followed by 5.
    struct Case {
        float fg, bg;
        const char* seq;
    } cases[] = {
        {15, 1, "\x1b[1;37;44m"}, {7, 0, "\x1b[0;37;40m"},  {14, 0, "\x1b[1;33;40m"},
        {12, 0, "\x1b[1;31;40m"}, {0, 7, "\x1b[0;30;47m"},  {3, 6, "\x1b[0;36;43m"},
        {9, 5, "\x1b[1;34;45m"},  {10, 2, "\x1b[1;32;42m"}, {15, 9, "\x1b[1;37;44;5m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lk::AnsiColorString(c.fg, c.bg), c.seq) << c.fg << "," << c.bg;
}

TEST_F(LineOutput, ColorSequenceSetsTheLocalColourAndTheCurrentPair) {
    lk::DoorState& d = lk::door();
    d.graphicsMode = 1;
    // The old content shows that the sequence replaces the string and is not appended to it.
    std::string seq = "old";
    lk::ColorSequence(seq, 14, 1);
    EXPECT_EQ(seq, "\x1b[1;33;44m");
    EXPECT_EQ(d.currentForeground, 14);
    EXPECT_EQ(d.currentBackground, 1);
    lk::LocalWrite("x", 0);
    EXPECT_EQ(attr(1, 1), 0x1E);

    // Without graphics the sequence comes back empty, yet the current pair still follows the
    // request.
    d.graphicsMode = 0;
    lk::ColorSequence(seq, 12, 0);
    EXPECT_EQ(seq, "");
    EXPECT_EQ(d.currentForeground, 12);

    seq = "kept";
    // Keeping the colour leaves everything alone: the string stays as it was and even the
    // background of 3 is ignored.
    lk::ColorSequence(seq, lk::KeepColor, 3);
    EXPECT_EQ(seq, "kept");
    EXPECT_EQ(d.currentForeground, 12);
    EXPECT_EQ(d.currentBackground, 0);
}

TEST_F(LineOutput, ColourCodesInTheWalk) {
    // An @ opens a macro that runs to the next @. An unknown name vanishes, and an unclosed one
    // swallows the rest, so a@b shows only a. After @X comes the background digit, then the
    // foreground digit, with hex letters accepted in either case; a character that is no hex digit
    // counts as 0, so @XZZ gives black on black.
    struct Case {
        const char* text;
        const char* shown;
        uint8_t firstAttribute;
        float fg, bg;
    } cases[] = {
        {"@X1FHello", "Hello", 0x1F, 15, 1},
        {"@X0cHi", "Hi", 0x0C, 12, 0},
        {"@X0CHi", "Hi", 0x0C, 12, 0},
        {"@XZZHi", "Hi", 0x00, 0, 0},
        {"@XB7x", "x", 0xB7, 7, 11},  // background digits 8-F blink over background - 8
        {"@X7", "", 0x07, 0, 7},      // at the very end: background 7, foreground 0
        {"@X", "", 0x07, 0, 0},
        {"@x1F", "1F", 0x07, 7, 0},  // lower-case x is no colour code
        {"a@@b", "ab", 0x07, 7, 0},
        {"a@b", "a", 0x07, 7, 0},
        {"x@ABC@y", "xy", 0x07, 7, 0},
        {"@", "", 0x07, 7, 0},
        {"a@USER@!", "aBob Baker!", 0x07, 7, 0},
        {"@user@.", ".", 0x07, 7, 0},
    };
    for (const Case& c : cases) {
        lk::DoorState& d = lk::door();
        // The previous case leaves both the pair and the window's colour changed, so both go back
        // to 7 on 0. The clear comes after the colour because it blanks with the window's
        // attribute.
        d.currentForeground = 7;
        d.currentBackground = 0;
        lk::SetLocalColor(7, 0);
        lk::WinClear(1);
        lk::EmitText(c.text);
        EXPECT_EQ(rowText(1), c.shown) << c.text;
        // When nothing is shown, the first cell holds only the cleared blank and tells nothing
        // about the case.
        if (*c.shown) {
            EXPECT_EQ(attr(1, 1), c.firstAttribute) << c.text;
        }
        EXPECT_EQ(d.currentForeground, c.fg) << c.text;
        EXPECT_EQ(d.currentBackground, c.bg) << c.text;
    }
}

TEST_F(LineOutput, BlinkReverseAndNormalBuildOnTheCurrentPair) {
    // The letter after each code is the visible text, so @Xbb means blink and then a shown b.
    // Lower-case b is the blink code here, whereas the capital B in @XB7 is a background digit.
    lk::EmitText("@X1Ea@Xbb@Xnc@Xid@Xne");
    EXPECT_EQ(rowText(1), "abcde");
    EXPECT_EQ(attr(1, 1), 0x1E);
    EXPECT_EQ(attr(1, 2), 0x9E);  // blink
    EXPECT_EQ(attr(1, 3), 0x1E);  // normal: the current pair again
    EXPECT_EQ(attr(1, 4), 0xE1);  // reverse: the pair swapped
    EXPECT_EQ(attr(1, 5), 0x1E);
    EXPECT_EQ(lk::door().currentForeground, 14);
    EXPECT_EQ(lk::door().currentBackground, 1);
}

TEST_F(LineOutput, MacroReplacementIsNotScannedAgain) {
    // A second scan would take the X1F out of the name as a colour and expand the name inside
    // itself.
    lk::door().userName = "Eve@X1F@USER@";
    lk::EmitText("@USER@");
    EXPECT_EQ(rowText(1), "Eve@X1F@USER@");
    EXPECT_EQ(attr(1, 4), 0x07);
}

TEST_F(LineOutput, RemoteOnlyKeepsPlainCharactersOffTheLocalScreenButNotMacros) {
    lk::door().remoteOnly = 1;
    lk::EmitText("abc@USER@def");
    EXPECT_EQ(rowText(1), "Bob Baker");
}

TEST_F(LineOutput, PrintLineColourTextAndLineEnds) {
    // The third argument counts line ends: two after "first" put the next text on row 3, and zero
    // after "second" leaves the cursor right behind it, at column 7.
    lk::PrintLine("first", 0, 2, 14);
    lk::PrintLine("second", 0, 0, lk::KeepColor);
    EXPECT_EQ(rowText(1), "first");
    EXPECT_EQ(attr(1, 1), 0x0E);
    EXPECT_EQ(rowText(3), "second");
    EXPECT_EQ(attr(3, 1), 0x0E);  // colour -5 leaves the colours as they are
    EXPECT_EQ(cursor(), Pos(3, 7));
    EXPECT_EQ(lk::door().minutesLeft, 45);
}

TEST_F(LineOutput, PrintLineKeepsTheBackground) {
    // A colour code with no text still sets the pair, so the line's foreground 10 joins the
    // background 4 already in force, giving 4Ah.
    lk::EmitText("@X4F");
    lk::PrintLine("x", 0, 0, 10);
    EXPECT_EQ(attr(1, 1), 0x4A);
    EXPECT_EQ(lk::door().currentBackground, 4);
}

TEST_F(LineOutput, OutputGuardSkipsOneTimeCheck) {
    lk::DoorState& d = lk::door();
    d.outputGuard = "N";
    // A marker the clock cannot produce: a refresh would turn it into 45.
    d.minutesLeft = 99;
    lk::PrintLine("warning", 0, 1, 12);
    EXPECT_EQ(d.outputGuard, "Y");
    EXPECT_EQ(d.minutesLeft, 99);  // not refreshed: the check was skipped
    lk::PrintLine("next", 0, 1, 7);
    EXPECT_EQ(d.minutesLeft, 45);
}

TEST_F(LineOutput, EmitTextRedrawsTheStatusLineAndKeepsTheDoorCursor) {
    lk::EmitText("abc");
    // Drawing the status line writes to the other window, so the door's cursor must still stand
    // behind the text for the next piece to join on.
    EXPECT_EQ(row(24).substr(0, 16), "   (Local) Bob B");
    EXPECT_EQ(cursor(), Pos(1, 4));
    lk::EmitText("def");
    EXPECT_EQ(rowText(1), "abcdef");
}

TEST_F(LineOutput, NewLinesOnTheLocalWindow) {
    lk::EmitText("x");
    // Zero line ends send nothing, not even a carriage return; three go from row 1 to row 4 and
    // back to column 1.
    lk::NewLines(0);
    EXPECT_EQ(cursor(), Pos(1, 2));
    lk::NewLines(3);
    EXPECT_EQ(cursor(), Pos(4, 1));
}

}  // namespace
