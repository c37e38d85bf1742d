// The window's ANSI interpreter: colours, cursor moves, erase, save and restore, wrap mode, and
// real BBS screens.
#include <gtest/gtest.h>

#include <filesystem>

#include "output/localwindow.h"
#include "tests/output/OutputWorld.h"
#include "tests/support/Fixtures.h"

namespace {

using outputtest::OutputWorld;
using Pos = std::pair<int, int>;

// Feeds escape sequences to two text windows and reads characters, attributes and the cursor back
// from the screen. The door window, handle 1, covers rows 1 to 23; the status window, handle 2,
// has rows 24 and 25. Colour, wrap mode and a half-read sequence all outlast a write, so a loop
// over cases first sets the state its cases depend on. Rows and columns count from 1, but the
// string that row() returns is indexed from 0.
class WindowAnsi : public OutputWorld {};

// The background sits in the high four bits and the foreground in the low four. From 07h, 1;33;44
// gives bright (8) plus brown (6) on blue (1), so 1Eh. Reverse swaps only the three-bit colours
// and leaves the bright and blink bits in place: 1Eh becomes 69h, and 9Eh becomes E9h.
TEST_F(WindowAnsi, SelectGraphicRendition) {
    struct Case {
        uint8_t start;
        const char* seq;
        uint8_t attribute;
    } cases[] = {
        {0x07, "\x1b[1;33;44m", 0x1E}, {0x1E, "\x1b[0m", 0x07},      {0x1E, "\x1b[7m", 0x69},
        {0x9E, "\x1b[7m", 0xE9},       {0x1E, "\x1b[m", 0x07},       {0x0F, "\x1b[2m", 0x07},
        {0x07, "\x1b[4m", 0x01},       {0x07, "\x1b[5m", 0x87},      {0x1E, "\x1b[8m", 0x00},
        {0x07, "\x1b[31m", 0x04},      {0x07, "\x1b[34;46m", 0x31},  {0x07, "\x1b[38;99m", 0x07},
        {0x0F, "\x1b[36;1m", 0x0B},    {0x07, "\x1b[1;0;32m", 0x02}, {0x70, "\x1b[40;37m", 0x07},
    };
    for (const Case& c : cases) {
        lk::WinSetAttribute(1, c.start);
        write(std::string(c.seq) + "x");
        EXPECT_EQ(attr(cursor().first, cursor().second - 1), c.attribute) << c.seq + 1;
    }
}

// A count of zero or none moves by one, and an empty row or column means 1. In the
// twelve-parameter case, reaching row 1 from row 5 takes a count of at least four, so neither the
// first parameter (1) nor the last (3) is the count used.
TEST_F(WindowAnsi, CursorMovesAreClampedIntoTheWindow) {
    struct Case {
        Pos from;
        const char* seq;
        Pos to;
    } cases[] = {
        {{5, 10}, "\x1b[2A", {3, 10}},
        {{5, 10}, "\x1b[9A", {1, 10}},
        {{1, 10}, "\x1b[A", {1, 10}},
        {{5, 10}, "\x1b[B", {6, 10}},
        {{20, 1}, "\x1b[30B", {23, 1}},
        {{5, 10}, "\x1b[0C", {5, 11}},
        {{5, 70}, "\x1b[99C", {5, 80}},
        {{5, 10}, "\x1b[3D", {5, 7}},
        {{5, 3}, "\x1b[9D", {5, 1}},
        {{5, 10}, "\x1b[H", {1, 1}},
        {{5, 10}, "\x1b[12;40H", {12, 40}},
        {{5, 10}, "\x1b[12;40f", {12, 40}},
        {{5, 10}, "\x1b[30;90H", {23, 80}},
        {{5, 10}, "\x1b[7H", {7, 1}},
        {{5, 10}, "\x1b[;7H", {1, 7}},
        {{5, 10}, "\x1b[1;2;3;4;5;6;7;8;9;10;11;3A", {1, 10}},  // beyond the tenth: the tenth
        {{5, 10}, "\x1b[65537C", {5, 11}},                      // 16-bit parameters wrap
    };
    for (const Case& c : cases) {
        lk::WinLocate(1, c.from.first, c.from.second);
        write(c.seq);
        EXPECT_EQ(cursor(), c.to) << c.seq + 1;
    }
}

// Row 10 lies above this window, so it is clamped to 24; row 25 is inside and is taken as it
// stands, not as an offset from row 24.
TEST_F(WindowAnsi, CursorPositionInTheStatusWindowIsAbsolute) {
    write("\x1b[10;5H", 2);
    EXPECT_EQ(cursor(2), Pos(24, 5));
    write("\x1b[25;7HZ", 2);
    EXPECT_EQ(row(25)[6], 'Z');
}

TEST_F(WindowAnsi, EraseDisplayBlanksTheDoorWindowOnly) {
    write("\x1b[s", 2);
    write("keep", 2);
    write("text\r\nmore");
    lk::WinSetAttribute(1, 0x17);
    write("\x1b[2J");
    EXPECT_EQ(rowText(1), "");
    EXPECT_EQ(rowText(2), "");
    EXPECT_EQ(attr(1, 1), 0x17);
    EXPECT_EQ(cursor(), Pos(1, 1));
    EXPECT_EQ(rowText(24), "keep");
}

// The byte that ends an unknown sequence is printed and the parameters before it are swallowed.
// After ESC [ a question mark is already such a byte, so 7h follows it as plain text.
TEST_F(WindowAnsi, UnsupportedSequencesShowTheirFinalByte) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"\x1b[0J", "J"},
        {"\x1b[J", "J"},
        {"\x1b[?7h", "?7h"},
        {"\x1b[6n", "n"},
        {"\x1b(B", "(B"},
        {"a\x1b\x1b[1mb",
         "a\x1b"
         "[1mb"},  // ESC inside a sequence ends it
        {"\x1b[=7h", ""},
        {"x\x1b[", "x"},  // unfinished: nothing yet
    };
    for (const Case& c : cases) {
        // The l turns word wrap off again after the =7h case. The unfinished sequence must stay
        // the last case: the ESC that opens this reset would end it, and [2J would then show as
        // text.
        write("\x1b[2J\x1b[l");
        write(c.text);
        EXPECT_EQ(rowText(1), c.shown) << c.text + 1;
    }
}

TEST_F(WindowAnsi, EqualsSignSwitchesWordWrapOnAndLOff) {
    // The dashes and the space fill 79 columns, so the w lands on column 80. With wrap on, the
    // whole word moves down; with it off, only "ord" does.
    write("\x1b[=7h" + std::string(78, '-') + " word");
    EXPECT_EQ(rowText(2), "word");
    write("\x1b[2J\x1b[7l" + std::string(78, '-') + " word");
    EXPECT_EQ(rowText(2), "ord");
}

TEST_F(WindowAnsi, EraseLineKeepsTheCursor) {
    write("0123456789");
    lk::WinSetAttribute(1, 0x20);
    // Ten digits leave the cursor on column 11; five back is column 6, and the erase includes that
    // cell.
    write("\x1b[5D\x1b[K");
    EXPECT_EQ(rowText(1), "01234");
    EXPECT_EQ(attr(1, 6), 0x20);
    EXPECT_EQ(attr(1, 80), 0x20);
    EXPECT_EQ(cursor(), Pos(1, 6));
    write("ab");
    EXPECT_EQ(rowText(1), "01234ab");
}

TEST_F(WindowAnsi, SaveAndRestoreCursor) {
    write("abc\x1b[s\r\n\r\nxyz\x1b[uD");
    EXPECT_EQ(rowText(1), "abcD");
    EXPECT_EQ(rowText(3), "xyz");
    EXPECT_EQ(cursor(), Pos(1, 5));
}

TEST_F(WindowAnsi, ASequenceSpansControlCharactersAndWrites) {
    // The pieces add up to 1;31m, bright red. Had the CR ended the sequence, "1mR" would show
    // instead of "R".
    write("\x1b[1");
    write(";3\r");  // CR acts at once; the sequence goes on
    write("1mR");
    EXPECT_EQ(rowText(1), "R");
    EXPECT_EQ(attr(1, 1), 0x0C);
}

TEST_F(WindowAnsi, EachWindowHasItsOwnSequenceState) {
    write("\x1b[1;");
    write("\x1b[32mS", 2);
    // Completes 1;34m in the door window, bright blue, although a whole sequence went to the other
    // window in between.
    write("34mD");
    EXPECT_EQ(attr(24, 1), 0x02);
    EXPECT_EQ(attr(1, 1), 0x09);
}

// Screens in the shapes BBS art comes in: cursor moves, save and restore, erase to end of line,
// SAUCE records, bare line feeds. None may fault, write outside the text buffer's rows or move
// the status window.
class ArtScreens : public WindowAnsi {
  protected:
    // Shows each screen of the folder in turn; returns how many there were.
    int showEach(const std::filesystem::path& dir) {
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string bytes = testworld::readBytes(entry.path());
            // Clears what the previous screen left in colour and wrap mode, as the directory gives
            // its files in no fixed order.
            write("\x1b[2J\x1b[0m\x1b[l");
            lk::WinLocate(2, 24, 1);
            write("\x1b[0mstatus", 2);
            EXPECT_EQ(lk::WinWrite(1, bytes), 0) << entry.path();
            auto [r, c] = cursor();
            EXPECT_GE(r, 1) << entry.path();
            EXPECT_LE(r, 23) << entry.path();
            EXPECT_GE(c, 1) << entry.path();
            EXPECT_LE(c, 80) << entry.path();
            EXPECT_EQ(rowText(24), "status") << entry.path();
            ++files;
        }
        return files;
    }
};

TEST_F(ArtScreens, OurScreensGoThroughWithoutFault) {
    // The exact count keeps an empty folder from passing; adding or removing a screen means
    // changing it.
    EXPECT_EQ(showEach(testfixtures::own() / "ansi"), 6);
}

TEST_F(ArtScreens, RealWorldScreensGoThroughWithoutFault) {
    GH_SKIP_WITHOUT_REALWORLD();
    EXPECT_GE(showEach(testfixtures::realWorld() / "ansi"), 6);
}

}  // namespace
