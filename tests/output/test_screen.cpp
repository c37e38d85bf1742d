// Screen control and display files on the local side.
#include <gtest/gtest.h>

#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "output/localwindow.h"
#include "output/screen.h"
#include "platform/runtime/dos_api.h"
#include "tests/output/OutputWorld.h"
#include "util/fileexists.h"

namespace {

using outputtest::OutputWorld;
using Pos = std::pair<int, int>;

// Runs the screen and file display functions against a simulated machine and judges them by the
// character cells, colour attributes and cursor they leave behind. The usual path is to write a
// file with put, adjust the shared DoorState, call ShowFile, then read rows back through the
// fixture's helpers. Rows and columns count from 1; the door window is rows 1 to 23 and the status
// line takes rows 24 and 25. DoorState and the screen carry over within a test, so loops call
// ClearScreen before showing the next file.
class Screen : public OutputWorld {
  protected:
    void SetUp() override {
        OutputWorld::SetUp();
        lk::door().logoffMinute = 12 * 60 + 45;
    }
    std::string numberedLines(int n) {
        std::string s;
        // The CR LF after the last line matters to callers: it puts the cursor on the row below
        // line n, which may scroll the window.
        for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
        return s;
    }
};

TEST_F(Screen, ClearScreenBlanksTheDoorWindowInTheCurrentColourAndRedrawsTheStatus) {
    lk::DoorState& d = lk::door();
    lk::EmitText("old text");
    // Junk on row 25 and window 2 left active give ClearScreen something to undo: it must return
    // to window 1 and repaint the status rows.
    lk::WinWrite(2, "\x1b[25;1Hjunk");
    d.activeWindow = 2;
    d.currentForeground = 14;
    d.currentBackground = 1;
    lk::ClearScreen();
    EXPECT_EQ(d.activeWindow, 1);
    EXPECT_EQ(rowText(1), "");
    // Background 1 in the high four bits and foreground 14 in the low four make 0x1E; the same
    // value at row 23, column 80 shows that the blank cells were coloured up to the window's last
    // corner.
    EXPECT_EQ(attr(1, 1), 0x1E);
    EXPECT_EQ(attr(23, 80), 0x1E);
    EXPECT_EQ(cursor(), Pos(1, 1));
    EXPECT_EQ(row(24).substr(0, 10), "   (Local)");
    EXPECT_EQ(row(25).substr(0, 17), " Lantern Kit 4.0C");
}

TEST_F(Screen, GotoXYMovesOnlyInGraphicsModeAndClamps) {
    lk::DoorState& d = lk::door();
    d.graphicsMode = 0;
    lk::GotoXY(22, 1);
    EXPECT_EQ(cursor(), Pos(1, 1));
    d.graphicsMode = 1;
    lk::GotoXY(22, 1);
    EXPECT_EQ(cursor(), Pos(22, 1));
    // Row 25 is cut to 23, so a door cannot move its cursor into the status rows, and column 90 is
    // cut to 80.
    lk::GotoXY(25, 90);
    EXPECT_EQ(cursor(), Pos(23, 80));
    lk::GotoXY(5.4f, 33);
    EXPECT_EQ(cursor(), Pos(5, 33));
}

TEST_F(Screen, ShowFileOfAMissingFile) {
    lk::ShowFile("NOSUCH.ANS", 0, 0, 0);
    EXPECT_EQ(rowText(1), "File not found - Please report to sysop!");
    EXPECT_EQ(attr(1, 1), 0x0C);
    EXPECT_EQ(cursor(), Pos(2, 1));
}

TEST_F(Screen, ShowFileTypesEachLineWithCodesAndMacros) {
    lk::door().userName = "Ann";
    put("WELCOME.ANS", "\x1b[1;32mHello @USER@\r\n@X1Fblue\r\nlast line, no end");
    lk::ShowFile("WELCOME.ANS", 0, 0, 0);
    EXPECT_EQ(rowText(1), "Hello Ann");
    EXPECT_EQ(attr(1, 1), 0x0A);
    EXPECT_EQ(rowText(2), "blue");
    EXPECT_EQ(attr(2, 1), 0x1F);
    EXPECT_EQ(rowText(3), "last line, no end");
    // The third line has no line end in the file, yet the cursor stands on row 4: the display
    // finishes an unended last line itself.
    EXPECT_EQ(cursor(), Pos(4, 1));
}

TEST_F(Screen, DisplayFileEndsAtCtrlZOrTheSauceRecord) {
    // 7 characters and 121 blanks make 128 bytes, the fixed size of a SAUCE record, which sits at
    // the very end of a file.
    std::string sauce = "SAUCE00" + std::string(121, ' ');
    std::string withComments = sauce;
    withComments[104] = 2;  // two comment lines in front of the record
    // The comment block is 5 + 2 * 64 = 133 bytes, matching the count of 2 set in the record;
    // display has to stop before the block, not just before the record.
    const std::string comment = "COMNT" + std::string(64, 'c') + std::string(64, 'd');
    struct Case {
        const char* name;
        std::string bytes;
        const char* last;  // the last row shown
    } cases[] = {
        {"Z.ANS",
         "one\r\ntwo\x1a"
         "hidden\r\nmore\r\n",
         "two"},
        {"S.ANS", "one\r\ntwo\r\n" + sauce, "two"},
        {"ZS.ANS", "one\r\ntwo\r\n\x1a" + sauce, "two"},
        {"C.ANS", "one\r\ntwo\r\n" + comment + withComments, "two"},
        {"NOTSAUCE.ANS", "one\r\ntwo SAUCE00 in the text\r\n", "two SAUCE00 in the text"},
    };
    for (const Case& c : cases) {
        put(c.name, c.bytes);
        lk::ClearScreen();
        // Row 3 must stay empty, so neither the bytes after Ctrl-Z nor the record leak out. The
        // NOTSAUCE case guards the opposite mistake, cutting a file at the word SAUCE00 in
        // ordinary text.
        lk::ShowFile(c.name, 0, 0, 0);
        EXPECT_EQ(rowText(1), "one") << c.name;
        EXPECT_EQ(rowText(2), c.last) << c.name;
        EXPECT_EQ(rowText(3), "") << c.name;
        EXPECT_EQ(cursor(), Pos(3, 1)) << c.name;
    }
}

TEST_F(Screen, DisplayFileLineEnds) {
    // A bare line feed ends a line as CR LF does; a lone CR stays in the line (overprinting).
    put("LF.ANS", "a\nb\r\nc\rX\n\nd");
    lk::ShowFile("LF.ANS", 0, 0, 0);
    EXPECT_EQ(rowText(1), "a");
    EXPECT_EQ(rowText(2), "b");
    // The lone CR takes the cursor back to column 1, so X replaces c on the same row.
    EXPECT_EQ(rowText(3), "X");
    EXPECT_EQ(rowText(4), "");
    EXPECT_EQ(rowText(5), "d");
}

TEST_F(Screen, DisplayFileWithNulBytesAndBrokenSequences) {
    // The length 19 is needed because the literal holds a NUL, which would otherwise end the
    // string after "a"; it must be recounted if the literal changes.
    put("BROKEN.ANS",
        std::string("a\0b\r\n\x1b[1;\x1b[32mc\r\n\x1b[", 19) + "99999999999999999999C\r\nend\x1b");
    lk::ShowFile("BROKEN.ANS", 0, 0, 0);
    EXPECT_EQ(row(1).substr(0, 3), std::string("a\0b", 3));
    // The ESC inside the unfinished first sequence breaks it off, and the characters from that ESC
    // on appear as text.
    EXPECT_EQ(rowText(2), "\x1b[32mc");
    EXPECT_EQ(rowText(4), "end");
    EXPECT_EQ(cursor().first, 5);
}

TEST_F(Screen, OnANetworkTheFileIsShownWhileAnotherNodeHasItOpenForWriting) {
    put("NEWS.ANS", "shared news\r\n");
    uint16_t other = 0;
    ASSERT_EQ(pc::dos::open("NEWS.ANS", pc::dos::kReadWrite | pc::dos::kDenyNone, other), 0);
    lk::door().networkMode = 1;
    lk::ShowFile("NEWS.ANS", 0, 0, 0);
    EXPECT_EQ(rowText(1), "shared news");
    pc::dos::close(other);
}

TEST_F(Screen, GraphicsVariantIsPreferredInGraphicsMode) {
    put("NEWS", "plain\r\n");
    put("NEWSG", "graphics\r\n");  // DOS opens the name NEWSG. as NEWSG
    EXPECT_EQ(lk::fileExists("NEWSG."), -1);
    lk::door().graphicsMode = 1;
    lk::ShowFile("NEWS", 1, 0, 0);
    EXPECT_EQ(rowText(1), "graphics");
    lk::ClearScreen();
    lk::ShowFile("NEWS", 0, 0, 0);
    EXPECT_EQ(rowText(1), "plain");
    for (float mode : {0.0f, 2.0f}) {  // the graphics variant is for ANSI callers only
        lk::ClearScreen();
        lk::door().graphicsMode = mode;
        lk::ShowFile("NEWS", 1, 0, 0);
        EXPECT_EQ(rowText(1), "plain") << mode;
    }
}

TEST_F(Screen, TwentyFiveLinesWithoutPagePauseRunStraightThrough) {
    put("LONG.TXT", numberedLines(25));
    lk::ShowFile("LONG.TXT", 0, 0, 0);
    EXPECT_EQ(rowText(21), "line 24");
    EXPECT_EQ(rowText(22), "line 25");
    EXPECT_EQ(cursor(), Pos(23, 1));
}

TEST_F(Screen, LocalAbortKeysStopAfterTheCurrentLine) {
    struct Case {
        uint16_t key;
        bool stops;
    } cases[] = {{0x3920, true}, {0x250B, true}, {0x2D18, true}, {0x1E61, false}, {0x3B00, false}};
    // Keys are scan code then ASCII: 0x3920 is the space bar, 0x250B Ctrl-K and 0x2D18 Ctrl-X,
    // which stop the display; 0x1E61 is the letter a and 0x3B00 is F1, which do not.
    for (const Case& c : cases) {
        put("ABORT.TXT", numberedLines(5));
        lk::ClearScreen();
        pcm().pushKey(c.key);
        lk::ShowFile("ABORT.TXT", 0, 0, 0);
        EXPECT_EQ(rowText(1), "line 1") << c.key;
        EXPECT_EQ(rowText(2), c.stops ? "" : "line 2") << c.key;
        EXPECT_EQ(rowText(5), c.stops ? "" : "line 5") << c.key;
        // Starting from 1 and "stale" shows that PollLocalKey resets both outputs when no key is
        // waiting.
        float flag = 1;
        std::string key = "stale";
        lk::PollLocalKey(flag, key);  // the key was taken by the display
        EXPECT_EQ(flag, 0) << c.key;
        EXPECT_EQ(key, "") << c.key;
    }
}

TEST_F(Screen, PollLocalKeyGivesExtendedKeysAsZeroAndScanCode) {
    float flag = 0;
    std::string key;
    pcm().pushKey(0x4400);  // F10
    pcm().pushKey(0x1C0D);  // Enter
    lk::PollLocalKey(flag, key);
    EXPECT_EQ(flag, 1);
    // The explicit length 2 keeps the leading NUL, which tells an extended key from an ordinary
    // one-character key.
    EXPECT_EQ(key, std::string("\0\x44", 2));
    lk::PollLocalKey(flag, key);
    EXPECT_EQ(key, "\r");
    lk::PollLocalKey(flag, key);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(key, "");
}

}  // namespace
