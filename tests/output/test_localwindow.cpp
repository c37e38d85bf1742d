// The local windows: statuses, control characters, wrap, scroll, tabs, the adapters.
#include <gtest/gtest.h>

#include "output/localwindow.h"
#include "platform/pc/machine.h"
#include "platform/pc/pit.h"
#include "platform/runtime/pc.h"
#include "tests/output/OutputWorld.h"

namespace {

using outputtest::OutputWorld;
using Pos = std::pair<int, int>;

class LocalWindow : public OutputWorld {};

TEST_F(LocalWindow, StatusesForBadHandlesPagesAndUndefinedWindows) {
    build(pc::Adapter::Vga, "");  // a fresh machine: both windows undefined again
    int r = 0, c = 0;
    EXPECT_EQ(lk::WinWrite(1, "x"), -11);
    EXPECT_EQ(lk::WinLocate(2, 1, 1), -11);
    EXPECT_EQ(lk::WinClear(1), -11);
    EXPECT_EQ(lk::WinWrite(1, ""), 0);  // an empty text does nothing, defined or not
    EXPECT_EQ(lk::WinWrite(3, "x"), -1);
    EXPECT_EQ(lk::WinDefine(0, 0, 1, 1, 23, 80), -1);
    EXPECT_EQ(lk::WinGetCursor(7, r, c), -1);
    EXPECT_EQ(lk::WinDefine(1, 4, 1, 1, 23, 80), -10);
    EXPECT_EQ(lk::WinWrite(1, "x"), -11);  // the refused definition left it undefined
    EXPECT_EQ(pcm().screenRow(0)[0], ' ');
    EXPECT_EQ(lk::WinDefine(1, 3, 1, 1, 23, 80), 0);
}

TEST_F(LocalWindow, MakeAttributeFoldsBlinkIntoTheBackground) {
    struct Case {
        float fg, bg;
        uint8_t attribute;
    } cases[] = {{15, 1, 0x1F}, {31, 0, 0x8F}, {7, 0, 0x07}, {14, 4, 0x4E},
                 {0, 7, 0x70},  {23, 0, 0x87}, {7, 9, 0x97}, {6.6f, 0.4f, 0x07}};
    for (const Case& c : cases) EXPECT_EQ(lk::MakeAttribute(c.fg, c.bg), c.attribute) << c.fg;
}

TEST_F(LocalWindow, EightyCharactersMoveToTheNextRowAndCrLfThenLeavesAnEmptyRow) {
    write(std::string(80, 'a'));
    EXPECT_EQ(cursor(), Pos(2, 1));
    write("\r\nb");
    EXPECT_EQ(rowText(2), "");
    EXPECT_EQ(rowText(3), "b");
    EXPECT_EQ(rowText(1), std::string(80, 'a'));
}

TEST_F(LocalWindow, LineFeedOnTheLastRowScrollsTheDoorWindowOnly) {
    lk::WinLocate(2, 24, 1);
    write("status 24", 2);
    write("\r\nstatus 25", 2);
    for (int r = 1; r <= 23; ++r) write("line " + std::to_string(r) + (r < 23 ? "\r\n" : ""));
    EXPECT_EQ(cursor(), Pos(23, 8));
    write("\r\nnext");
    EXPECT_EQ(rowText(1), "line 2");
    EXPECT_EQ(rowText(22), "line 23");
    EXPECT_EQ(rowText(23), "next");
    EXPECT_EQ(rowText(24), "status 24");
    EXPECT_EQ(rowText(25), "status 25");
}

TEST_F(LocalWindow, ControlCharacters) {
    struct Case {
        const char* text;
        Pos cursor;
        const char* row1;
    } cases[] = {
        {"abc\rX", {1, 2}, "Xbc"},                      // CR: back to the left edge
        {"abc\b\bX", {1, 3}, "aXc"},                    // BS moves back and erases nothing
        {"\b\bX", {1, 2}, "X"},                         // BS stops at the left edge
        {"\tX", {1, 10}, "        X"},                  // tab from column 1 to 9
        {"12345678\tX", {1, 18}, "12345678        X"},  // from 9 to 17
        {"abc\nX", {2, 5}, "abc"},                      // LF keeps the column
        {"abc\fX", {1, 2}, "X"},                        // FF blanks the window and homes the cursor
        {"a\x01\x1b"
         "b",
         {1, 4},
         "a\x01"
         "b"},  // low codes are stored; ESC then b shows b
    };
    for (const Case& c : cases) {
        lk::WinClear(1);
        write(c.text);
        EXPECT_EQ(cursor(), c.cursor) << c.text;
        EXPECT_EQ(rowText(1), c.row1) << c.text;
    }
}

TEST_F(LocalWindow, TabPastTheRightEdgeGoesToTheNextLine) {
    lk::WinLocate(1, 5, 75);
    write("\tX");
    EXPECT_EQ(cursor(), Pos(6, 2));
    EXPECT_EQ(row(6)[0], 'X');
}

TEST_F(LocalWindow, LocateClampsIntoTheWindowAndCursorIsAbsolute) {
    struct Case {
        int handle, row, col;
        Pos expected;
    } cases[] = {{1, 0, 0, {1, 1}},     {1, 30, 99, {23, 80}}, {2, 1, 5, {24, 5}},
                 {2, 25, 80, {25, 80}}, {2, 40, -3, {25, 1}},  {1, 12, 40, {12, 40}}};
    for (const Case& c : cases) {
        lk::WinLocate(c.handle, c.row, c.col);
        EXPECT_EQ(cursor(c.handle), c.expected) << c.handle << " " << c.row << "," << c.col;
    }
}

TEST_F(LocalWindow, EachWindowKeepsItsOwnCursorAndAttribute) {
    write("door");
    lk::WinSetAttribute(2, 0x70);
    write("stat", 2);
    write("!");
    EXPECT_EQ(rowText(1), "door!");
    EXPECT_EQ(rowText(24), "stat");
    EXPECT_EQ(attr(24, 1), 0x70);
    EXPECT_EQ(attr(1, 5), 0x07);
}

TEST_F(LocalWindow, WriteMovesTheHardwareCursor) {
    write("hello\r\nab");
    // BIOS cursor of page 0 at 0040:0050: column low byte, row high byte, 0-based.
    EXPECT_EQ(pc::peekWord(0x40, 0x50), 0x0102);
}

TEST_F(LocalWindow, ClearBlanksWithTheWindowAttribute) {
    write("text");
    lk::WinSetAttribute(1, 0x1F);
    lk::WinClear(1);
    EXPECT_EQ(rowText(1), "");
    EXPECT_EQ(attr(1, 1), 0x1F);
    EXPECT_EQ(attr(23, 80), 0x1F);
    EXPECT_EQ(cursor(), Pos(1, 1));
}

TEST_F(LocalWindow, ScrollFillsTheNewLineWithTheWindowAttribute) {
    lk::WinLocate(1, 23, 1);
    lk::WinSetAttribute(1, 0x4E);
    write("\n");
    EXPECT_EQ(attr(23, 1), 0x4E);
    EXPECT_EQ(attr(23, 80), 0x4E);
    EXPECT_EQ(attr(24, 1), 0x07);  // the status window is not touched
}

TEST_F(LocalWindow, WordWrapMovesTheWordWhole) {
    write("\x1b[7h");  // word wrap on
    lk::WinSetAttribute(1, 0x1E);
    write(std::string(75, 'x') + " hello");  // "hello" crosses column 80
    EXPECT_EQ(rowText(1), std::string(75, 'x'));
    EXPECT_EQ(row(1).substr(76, 4), "    ");
    EXPECT_EQ(attr(1, 78), 0x1E);  // the old cells are blanks in the current attribute
    EXPECT_EQ(rowText(2), "hello");
    EXPECT_EQ(cursor(), Pos(2, 6));
    write(" world");
    EXPECT_EQ(rowText(2), "hello world");
}

TEST_F(LocalWindow, WordWrapKeepsTheWordsOwnColours) {
    write("\x1b[7h" + std::string(76, '-') + " \x1b[1;31mre\x1b[32md!");
    EXPECT_EQ(rowText(2), "red!");
    EXPECT_EQ(attr(2, 1), 0x0C);
    EXPECT_EQ(attr(2, 3), 0x0A);
}

TEST_F(LocalWindow, WordWrapBreaksAWordWithoutSpaceAndAtASpace) {
    write("\x1b[7h" + std::string(85, 'y'));
    EXPECT_EQ(rowText(1), std::string(80, 'y'));
    EXPECT_EQ(rowText(2), std::string(5, 'y'));
    lk::WinClear(1);
    write(std::string(79, 'z') + " A");  // the space itself lands on column 80
    EXPECT_EQ(rowText(1), std::string(79, 'z'));
    EXPECT_EQ(rowText(2), "A");
}

TEST_F(LocalWindow, WordWrapOnTheLastRowScrollsTheWordUp) {
    write("\x1b[7h");
    lk::WinLocate(1, 23, 1);
    write(std::string(77, 'q') + " word");
    EXPECT_EQ(rowText(22), std::string(77, 'q'));
    EXPECT_EQ(rowText(23), "word");
}

TEST_F(LocalWindow, MonochromeAdapterUsesSegmentB000) {
    build(pc::Adapter::Monochrome, "");
    defineWindows();
    EXPECT_EQ(lk::WinDefine(1, 3, 1, 1, 23, 80), 0);  // page forced to 0
    write("mono");
    EXPECT_EQ(pc::peek(0xB000, 0), 'm');
    EXPECT_EQ(pc::peek(0xB000, 1), 0x07);
    EXPECT_EQ(pc::peek(0xB800, 0), 0);
}

TEST_F(LocalWindow, CgaWritesThroughTheRetraceWait) {
    build(pc::Adapter::Cga, "");
    defineWindows();
    write("\x1b[1;32mno snow\r\n\tK\x1b[K");
    EXPECT_EQ(rowText(1), "no snow");
    EXPECT_EQ(attr(1, 1), 0x0A);
    EXPECT_EQ(rowText(2), "        K");
    EXPECT_TRUE(pc::machine().cpu().interruptsEnabled());
}

TEST_F(LocalWindow, AStatusPortThatNeverChangesDoesNotHangTheWindow) {
    build(pc::Adapter::Cga, "");
    defineWindows();
    pcm().io().release(0x3DA, 0x3DA);  // nothing answers: the port reads FFh for ever
    write("still\r\nwrites\x1b[K");
    EXPECT_EQ(rowText(1), "still");
    EXPECT_EQ(rowText(2), "writes");
    EXPECT_TRUE(pc::machine().cpu().interruptsEnabled());
}

TEST_F(LocalWindow, WindowOnAnotherPage) {
    lk::WinDefine(1, 1, 1, 1, 23, 80);
    write("page one");
    EXPECT_EQ(pcm().screenRow(0, 1).substr(0, 8), "page one");
    EXPECT_EQ(pcm().screenRow(0, 0).substr(0, 8), std::string(8, ' '));
}

TEST_F(LocalWindow, BellPlaysTwoTonesAndKeepsTheCursor) {
    write("ab\x07");
    EXPECT_EQ(cursor(), Pos(1, 3));
    EXPECT_EQ(rowText(1), "ab");
    const auto& tones = pcm().pit().tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_NEAR(tones[0].hertz, 311, 1);  // divisor 0F00h
    EXPECT_NEAR(tones[1].hertz, 117, 1);  // divisor 2800h
    EXPECT_FALSE(pcm().pit().speakerOn());
}

TEST_F(LocalWindow, WrappersActOnTheActiveWindow) {
    lk::LocalWrite("one", 1);
    lk::LocalWrite("two", 0);
    EXPECT_EQ(cursor(), Pos(2, 4));
    lk::PadToColumn(10);
    EXPECT_EQ(cursor(), Pos(2, 10));
    lk::PadToColumn(5);  // behind the cursor: nothing
    EXPECT_EQ(cursor(), Pos(2, 10));
    lk::SetLocalColor(15, 1);
    lk::LocalWrite("!", 0);
    EXPECT_EQ(attr(2, 10), 0x1F);
    lk::door().activeWindow = 2;
    lk::LocalLocate(24.4f, 2.6f);
    EXPECT_EQ(cursor(2), Pos(24, 3));
}

TEST_F(LocalWindow, AWholeTextShowsAsItsCharactersOneByOneWould) {
    // Runs of plain characters and whole escape sequences are taken in one go: the screen, cursor
    // and colour must be the ones a character at a time gives, at the right edge, across escape
    // sequences and controls, in a narrow window and in the door window's full width.
    std::string screenful;
    for (int n = 0; n < 30; ++n)
        screenful += "\x1b[1;3" + std::to_string(n % 8) + "m" +
                     std::string(80, char('a' + n % 26)) + "\x1b[0;4" + std::to_string(n % 8) +
                     "m\r\n";
    const std::string texts[] = {
        std::string(200, 'a') + "\r\nb",
        "\x1b[1;33mone\x1b[0m two\tthree\x1b[5;10Hfour\x1b[Kfive" + std::string(90, 'x'),
        "\x1b[?7hwrap these words at the narrow window's edge please" + std::string(30, 'w'),
        "ESC alone \x1b and \x1b[ half\x1b[2Jafter\bback\x07",
        // Over ten parameters, a 16-bit wrap, '=' anywhere, an erase that shows its final byte.
        "\x1b[1;2;3;4;5;6;7;8;9;10;11;3m x \x1b[65537C y \x1b[=7h\x1b[5=;=1H\x1b[0J z",
        // Controls inside a sequence act at once; an escape, a high byte or NUL as the final byte.
        std::string("\x1b[1\r;3\t1mR\x1b[5\n;2H\x1b\x1b[1m\x1b[\x80\x1b[0\0q", 27),
        // A final byte shown in the last column breaks the line; a sequence left unfinished.
        std::string(35, 'x') + "\x1b[6n" + std::string(40, 'y') + "\x1b[s\x1b[3;1H\x1b[u\x1b[1;3",
        screenful,
        // Low codes that are stored, a blank, DEL and high bytes in runs, next to controls.
        [] {
            std::string runs;
            for (int n = 0; n < 6; ++n)
                runs += std::string(
                    "\x01\x1a\x1f \x7f\xff\x80\xb0"
                    "abcdefgh\x1b[1mijklmno\x1f"
                    "pqrstuvw\rxyz\x1b[0m\x1e\x1d\x1c\x02\x03\x04\x05\x06");
            return runs;
        }(),
    };
    struct Shape {
        int top, left, bottom, right;
    } shapes[] = {{3, 5, 10, 40}, {1, 1, 23, 80}};
    for (const Shape& shape : shapes) {
        for (bool ansi : {true, false}) {
            for (const std::string& text : texts) {
                std::string screens[2];
                Pos cursors[2];
                for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
                    build(pc::Adapter::Vga, "");
                    lk::WinDefine(1, 0, shape.top, shape.left, shape.bottom, shape.right);
                    if (ansi) lk::WinAnsiOn(1);
                    lk::WinSetAttribute(1, 0x1E);
                    if (oneByOne)
                        for (char c : text) lk::WinWrite(1, std::string(1, c));
                    else
                        lk::WinWrite(1, text);
                    lk::WinWrite(1, "!");  // in the window's colour as it ended
                    for (int r = 0; r < 25; ++r) {
                        screens[oneByOne] += pcm().screenRow(r);
                        for (int c = 0; c < 80; ++c) screens[oneByOne] += char(attr(r + 1, c + 1));
                    }
                    cursors[oneByOne] = cursor();
                }
                EXPECT_EQ(screens[0], screens[1]) << (ansi ? "ANSI: " : "plain: ") << text;
                EXPECT_EQ(cursors[0], cursors[1]) << text;
            }
        }
    }
}

}  // namespace
