// The status line's columns and colours on rows 24 and 25.
#include <gtest/gtest.h>

#include <functional>

#include "door/doorstate.h"
#include "output/localwindow.h"
#include "output/statusline.h"
#include "platform/pc/memory.h"
#include "platform/runtime/pc.h"
#include "tests/output/OutputWorld.h"

namespace {

using outputtest::OutputWorld;
using Pos = std::pair<int, int>;

// Draws the status line from a known DoorState and clock, then compares fixed columns of rows 24
// and 25 with the expected text and colours. Row 24 carries the node, line speed, caller,
// switches, graphics mode and minutes left; row 25 the kit name, program title, entry time and
// current time. SetUp supplies the baseline, and a test changes the inputs it is about before
// calling DrawStatusLine. Later tests check that drawing leaves the door window's text, cursor and
// colour undisturbed.
class StatusLine : public OutputWorld {
  protected:
    void SetUp() override {
        OutputWorld::SetUp();
        clock().set({2026, 1, 15}, 21, 7, 0);
        lk::DoorState& d = lk::door();
        d.userName = "MARY LAMB";
        d.programTitle = "Gravewood Hall Upgrade to 1.40 to 1.50";
        d.programVersion = "1.0";
        d.entryTime = "20:58";
        d.minutesLeft = 45;
        d.graphicsMode = 1;
    }
    // Text of a row from a 1-based column, n characters.
    std::string at(int r, int c, int n) { return row(r).substr(c - 1, n); }
};

TEST_F(StatusLine, LocalCallLayout) {
    lk::DrawStatusLine();
    EXPECT_EQ(at(24, 1, 20), "   (Local) MARY LAMB");
    EXPECT_EQ(attr(24, 1), 0x70);
    EXPECT_EQ(at(24, 40, 2), "()");
    EXPECT_EQ(at(24, 46, 4), "(GR)");
    // A positive number has a blank where a minus sign would go, which accounts for the second
    // space before 45.
    EXPECT_EQ(at(24, 62, 14), "Timeleft :  45");
    EXPECT_EQ(attr(24, 79), 0x70);
    EXPECT_EQ(at(25, 1, 17), " Lantern Kit 4.0C");
    EXPECT_EQ(attr(25, 2), 0x71);
    // 42 characters of title: three spaces after the kit name, at column 21.
    EXPECT_EQ(at(25, 18, 45), "   Gravewood Hall Upgrade to 1.40 to 1.50 1.0");
    EXPECT_EQ(attr(25, 21), 0x70);
    EXPECT_EQ(at(25, 68, 5), "20:58");
    // Column 73 is blank here because neither sysop flag is set; the clock itself starts at column
    // 74.
    EXPECT_EQ(at(25, 73, 6), " 21:07");
    EXPECT_EQ(attr(25, 73), 0x70);
    EXPECT_EQ(attr(25, 80), 0x07);  // column 80 is left as it was
    EXPECT_EQ(attr(24, 80), 0x07);
}

TEST_F(StatusLine, NodeSwitchesAndModes) {
    struct Case {
        float network, node, printer, bell, alarm, graphics;
        const char* nodeText;
        uint8_t nodeAttr;
        const char* switchText;
        const char* modeText;
    } cases[] = {
        {1, 3, -1, 0, -1, 1, "3 ", 0x4E, "(PA)  ", "(GR)  "},
        {1, 12, 0, 0, 0, 2, "12", 0x4E, "()    ", "(AVT) "},
        {0, 5, -1, -1, -1, 0, "  ", 0x70, "(PBA) ", "(NGR) "},
        {0, 1, 0, -1, 0, 7, "  ", 0x70, "(B)   ", "()    "},
    };
    // The cases share one DoorState and one screen, so each sets all six inputs. Expected texts
    // are padded to full width: "()" after "(PA)" must also wipe the old letters.
    for (const Case& c : cases) {
        lk::DoorState& d = lk::door();
        d.networkMode = c.network;
        d.nodeNumber = c.node;
        d.printerOn = c.printer;
        d.pageBell = c.bell;
        d.callerAlarm = c.alarm;
        d.graphicsMode = c.graphics;
        lk::DrawStatusLine();
        // The node number shows only with networkMode on: node 12 fills both columns in 0x4E,
        // yellow on red, while node 5 without a network leaves blanks in the ordinary 0x70.
        EXPECT_EQ(at(24, 1, 2), c.nodeText) << c.node;
        EXPECT_EQ(attr(24, 1), c.nodeAttr) << c.node;
        EXPECT_EQ(attr(24, 3), 0x70) << c.node;
        EXPECT_EQ(at(24, 40, 6), c.switchText) << c.node;
        EXPECT_EQ(at(24, 46, 6), c.modeText) << c.node;
    }
}

TEST_F(StatusLine, RemoteSpeedAndNegativeMinutes) {
    lk::DoorState& d = lk::door();
    d.portSpeed = 38400;
    d.minutesLeft = -3;
    lk::DrawStatusLine();
    EXPECT_EQ(at(24, 3, 18), " (38400) MARY LAMB");
    // The minus sign takes the place of the blank before a positive number, so the text is 13
    // characters long rather than 14.
    EXPECT_EQ(at(24, 62, 13), "Timeleft : -3");
}

TEST_F(StatusLine, SysopFlagsBlinkAndMoveTheClock) {
    struct Case {
        float exitToDos, sysopNext;
        const char* text;
        int blinking;
    } cases[] = {
        {-1, 0, "X21:07", 1}, {0, -1, "N21:07", 1}, {-1, -1, "XN21:07", 2}, {0, 0, " 21:07", 0}};
    for (const Case& c : cases) {
        lk::door().exitToDos = c.exitToDos;
        lk::door().sysopNext = c.sysopNext;
        lk::DrawStatusLine();
        // Each set flag puts its letter in front of the clock: with both, X is at column 73, N at
        // 74 and the time starts at 75. With none, a blank holds column 73.
        EXPECT_EQ(at(25, 73, std::string(c.text).size()), c.text);
        // 0x87 is light grey on black with the top bit set for blinking; the cell after the last
        // letter must be back to 0x70.
        for (int i = 0; i < c.blinking; ++i) EXPECT_EQ(attr(25, 73 + i), 0x87) << c.text;
        EXPECT_EQ(attr(25, 73 + c.blinking), 0x70) << c.text;
    }
}

TEST_F(StatusLine, LongItemsFollowDirectlyAndTheTitleIsNotIndented) {
    lk::DoorState& d = lk::door();
    d.userName = std::string(40, 'N');
    d.programTitle = std::string(45, 'T');  // 49 with the version: no indent
    lk::DrawStatusLine();
    // The name starts at column 12, so 40 letters run to column 51, past the switches' usual
    // column 40. The switches and mode then follow at 52 and 54 instead of overwriting the name.
    EXPECT_EQ(at(24, 51, 6), "N()(GR");
    EXPECT_EQ(at(25, 18, 2), "TT");
}

TEST_F(StatusLine, DoorCursorAndColourAreKept) {
    lk::LocalWrite("door text", 0);
    lk::DrawStatusLine();
    EXPECT_EQ(cursor(1), Pos(1, 10));
    EXPECT_EQ(lk::door().activeWindow, 1);
    // The sysop's hardware cursor is back in the door window, and visible again.
    EXPECT_EQ(pc::peekWord(pc::bda::kSegment, pc::bda::kCursorPos), 0x0009);
    // Bit 0x2000 of the cursor shape hides the cursor, so it must be clear after drawing.
    EXPECT_EQ(pc::peekWord(pc::bda::kSegment, pc::bda::kCursorShape) & 0x2000, 0);
    lk::LocalWrite("!", 0);
    EXPECT_EQ(row(1).substr(0, 10), "door text!");
    // The status window ends in the default foreground on the current background.
    lk::door().activeWindow = 2;
    lk::LocalLocate(25, 1);
    lk::LocalWrite("s", 0);
    EXPECT_EQ(attr(25, 1), 0x0B);
}

TEST_F(StatusLine, EveryDrawingShowsTheInputsOfNowOverWhateverWasThere) {
    // A drawing may be spared when nothing it shows changed; the screen must not tell.
    lk::DrawStatusLine();
    struct Case {
        const char* what;
        std::function<void()> change;
        int r, c;
        const char* shown;
    } cases[] = {
        {"nothing", [] {}, 24, 62, "Timeleft :  45"},
        {"minutes", [] { lk::door().minutesLeft = 44; }, 24, 62, "Timeleft :  44"},
        {"clock",
         [this] {
             clock().set({2026, 1, 15}, 21, 8, 0);
         },
         25, 73, " 21:08"},
        {"cells overwritten",
         [] {
             // Row 24, column 62 is cell 23 * 80 + 61 = 1901, at byte 3802, two bytes a cell. The
             // loop steps over the attribute bytes, so only characters change, behind the output
             // functions' back.
             uint8_t* cell = pc::memoryAt(0xB800, 2 * (23 * 80 + 61));
             for (int i = 0; i < 8; ++i) cell[2 * i] = 'x';
         },
         24, 62, "Timeleft :  44"},
        {"status window's colour", [] { lk::WinSetAttribute(2, 0x4E); }, 24, 62, "Timeleft :  44"},
    };
    // Changes accumulate from case to case, which is why the later cases expect 44 minutes. Keep
    // the order when adding one.
    for (const Case& k : cases) {
        lk::LocalLocate(3, 5);
        k.change();
        lk::DrawStatusLine();
        EXPECT_EQ(at(k.r, k.c, std::string(k.shown).size()), k.shown) << k.what;
        EXPECT_EQ(attr(24, 62), 0x70) << k.what;
        EXPECT_EQ(cursor(1), Pos(3, 5)) << k.what;
        EXPECT_EQ(pc::peekWord(pc::bda::kSegment, pc::bda::kCursorPos), 0x0204) << k.what;
        lk::door().activeWindow = 2;
        lk::LocalLocate(25, 1);
        // Besides probing the colour, the "s" damages row 25; the next drawing has to restore the
        // blank there although no input changed.
        lk::LocalWrite("s", 0);
        EXPECT_EQ(attr(25, 1), 0x0B) << k.what;
        lk::door().activeWindow = 1;
        lk::DrawStatusLine();
        EXPECT_EQ(at(25, 1, 2), " L") << k.what;
    }
}

// A caller's name that holds escape sequences shows them as characters: the door window and the
// rest of the status line stay as they were.
TEST_F(StatusLine, ANameWithEscapeSequencesActsOnNothing) {
    lk::WinWrite(1, "door text");
    // If obeyed, these sequences would clear a window and home the cursor; shown as characters
    // they add 10 columns, and the name ends at column 22.
    lk::door().userName = "\x1b[2J\x1b[1;1HX";
    lk::DrawStatusLine();
    EXPECT_EQ(at(1, 1, 9), "door text");
    EXPECT_EQ(at(24, 1, 22), "   (Local) \x1b[2J\x1b[1;1HX");
    EXPECT_EQ(at(24, 46, 4), "(GR)");
}

}  // namespace
