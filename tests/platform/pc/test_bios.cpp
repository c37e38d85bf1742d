// The BIOS as a door meets it: the data area, video services, system configuration, keyboard;
// and the adapters a test can build (VGA, CGA, monochrome).
#include <gtest/gtest.h>

#include "platform/host/console.h"
#include "platform/pc/bios.h"
#include "platform/pc/memory.h"
#include "platform/pc/video.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

using pc::Regs;
namespace bda = pc::bda;

class Bios : public testworld::TestWorld {
  protected:
    Regs video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        Regs r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        pc::intr(0x10, r);
        return r;
    }
    void fill(int row, char c, uint8_t attribute) {
        for (int col = 0; col < 80; ++col) {
            pc::poke(0xB800, uint16_t(2 * (row * 80 + col)), uint8_t(c));
            pc::poke(0xB800, uint16_t(2 * (row * 80 + col) + 1), attribute);
        }
    }
};

TEST_F(Bios, DataAreaOfAColourMachine) {
    EXPECT_EQ(pc::peekWord(bda::kSegment, 0x00), 0x3F8);
    EXPECT_EQ(pc::peekWord(bda::kSegment, 0x02), 0x2F8);
    EXPECT_EQ(pc::peekWord(bda::kSegment, 0x04), 0x3E8);
    EXPECT_EQ(pc::peekWord(bda::kSegment, 0x06), 0x2E8);
    EXPECT_EQ(pc::peekWord(bda::kSegment, bda::kEquipment) & 0x30, 0x20);  // colour 80x25
    EXPECT_EQ(pc::peekWord(bda::kSegment, bda::kColumns), 80);
    EXPECT_EQ(pc::peekWord(bda::kSegment, bda::kCrtBase), 0x3D4);
    EXPECT_EQ(pc::peek(bda::kSegment, bda::kVideoMode), 3);
    Regs r;
    pc::intr(0x11, r);
    EXPECT_EQ(r.ax, pc::peekWord(bda::kSegment, bda::kEquipment));
    // The text buffer starts blank, light grey on black.
    EXPECT_EQ(pcm().screenRow(0), std::string(80, ' '));
    EXPECT_EQ(pcm().screenAttribute(24, 79), 0x07);
}

TEST_F(Bios, CursorPositionAndShape) {
    video(0x0200, 0x0000, 0, 0x0A05);  // row 10, column 5 on page 0
    video(0x0100, 0, 0x2000);          // cursor off
    const Regs r = video(0x0300);
    EXPECT_EQ(r.dx, 0x0A05);
    EXPECT_EQ(r.cx, 0x2000);
    EXPECT_FALSE(pcm().video().cursor(0).visible);
    EXPECT_EQ(pcm().video().cursor(0).row, 10);
    video(0x0100, 0, 0x0607);
    EXPECT_TRUE(pcm().video().cursor(0).visible);
    // Another page keeps its own position.
    video(0x0200, 0x0100, 0, 0x0102);
    EXPECT_EQ(video(0x0300, 0x0100).dx, 0x0102);
    EXPECT_EQ(video(0x0300, 0x0000).dx, 0x0A05);
}

TEST_F(Bios, ScrollUpMovesTheWindowOnlyAndFillsWithTheAttribute) {
    for (int row = 0; row < 25; ++row) fill(row, char('A' + row), 0x07);
    // Rows 1-23 of the door window (0-based 0-22) up by one, new line in 1Eh.
    video(0x0601, 0x1E00, 0x0000, 0x164F);
    EXPECT_EQ(pcm().screenRow(0), std::string(80, 'B'));
    EXPECT_EQ(pcm().screenRow(21), std::string(80, 'W'));
    EXPECT_EQ(pcm().screenRow(22), std::string(80, ' '));
    EXPECT_EQ(pcm().screenAttribute(22, 40), 0x1E);
    EXPECT_EQ(pcm().screenRow(23), std::string(80, 'X'));
    EXPECT_EQ(pcm().screenRow(24), std::string(80, 'Y'));
    // AL = 0 blanks the window; a part of a row only.
    video(0x0600, 0x7000, 0x1702, 0x1804);
    EXPECT_EQ(pcm().screenRow(23).substr(0, 6), "XX   X");
    EXPECT_EQ(pcm().screenAttribute(24, 3), 0x70);
    // Down.
    fill(0, '1', 0x07);
    fill(1, '2', 0x07);
    video(0x0701, 0x0700, 0x0000, 0x014F);
    EXPECT_EQ(pcm().screenRow(0), std::string(80, ' '));
    EXPECT_EQ(pcm().screenRow(1), std::string(80, '1'));
}

TEST_F(Bios, ScrollsOfWholeRowsAndPartRowsMoveEveryCellOnce) {
    // Each cell starts as its own row's letter; after the scroll a cell of the rectangle holds
    // the letter of the row it came from, or a blank in the attribute, and every other cell stays.
    struct Case {
        uint8_t function, lines, top, left, bottom, right;
    } cases[] = {
        {0x06, 1, 0, 0, 22, 79},  {0x06, 2, 0, 0, 22, 79},  {0x06, 0, 3, 0, 9, 79},
        {0x06, 30, 3, 0, 9, 79},  {0x07, 1, 0, 0, 22, 79},  {0x07, 3, 2, 0, 24, 79},
        {0x06, 2, 1, 10, 20, 60}, {0x07, 1, 1, 10, 20, 60}, {0x06, 1, 24, 0, 24, 79},
    };
    for (const Case& c : cases) {
        for (int row = 0; row < 25; ++row) fill(row, char('A' + row), 0x07);
        video(uint16_t(c.function << 8 | c.lines), 0x1E00, uint16_t(c.top << 8 | c.left),
              uint16_t(c.bottom << 8 | c.right));
        const int height = c.bottom - c.top + 1;
        const int n = c.lines == 0 || c.lines >= height ? height : c.lines;
        for (int row = 0; row < 25; ++row) {
            const int from = c.function == 0x06 ? row + n : row - n;
            const bool inside = row >= c.top && row <= c.bottom;
            const bool blank = inside && (from < c.top || from > c.bottom);
            for (int col = 0; col < 80; ++col) {
                const bool moved = inside && col >= c.left && col <= c.right;
                const char want = !moved ? char('A' + row) : blank ? ' ' : char('A' + from);
                ASSERT_EQ(pcm().screenRow(row)[col], want)
                    << int(c.function) << " " << int(c.lines) << " at " << row << "," << col;
                ASSERT_EQ(pcm().screenAttribute(row, col), moved && blank ? 0x1E : 0x07)
                    << int(c.function) << " " << int(c.lines) << " at " << row << "," << col;
            }
        }
    }
}

TEST_F(Bios, BadScrollCoordinatesAreClampedOrIgnored) {
    fill(24, 'Z', 0x07);
    video(0x0601, 0x0700, 0x1800, 0xFFFF);  // bottom-right far outside
    EXPECT_EQ(pcm().screenRow(24), std::string(80, ' '));
    fill(3, 'Q', 0x07);
    video(0x0600, 0x0700, 0x0500, 0x0300);  // top below bottom: nothing
    EXPECT_EQ(pcm().screenRow(3), std::string(80, 'Q'));
}

TEST_F(Bios, TeletypeWritesInTheCellsAttributeAndScrollsAtTheBottom) {
    fill(24, ' ', 0x1F);
    video(0x0200, 0, 0, 0x184E);  // row 25, column 79
    video(0x0E41);
    video(0x0E42);  // wraps past the last cell: the screen scrolls up
    EXPECT_EQ(pcm().screenRow(23).substr(78), "AB");
    EXPECT_EQ(pcm().screenAttribute(23, 78), 0x1F);
    EXPECT_EQ(video(0x0300).dx, 0x1800);
    video(0x0E0D);
    video(0x0E08);  // nothing to go back over at column 0
    EXPECT_EQ(video(0x0300).dx, 0x1800);
}

TEST_F(Bios, VideoModeAndEgaInformationOnAVga) {
    Regs r = video(0x0F00);
    EXPECT_EQ(r.al(), 3);
    EXPECT_EQ(r.ah(), 80);
    EXPECT_EQ(r.bh(), 0);
    r = video(0x1200, 0x0010);
    EXPECT_NE(r.bl(), 0x10);
    EXPECT_EQ(r.bh(), 0);
}

TEST_F(Bios, SystemConfigurationSaysNotAPs2) {
    Regs r;
    r.ax = 0xC000;
    r.es = 0x1234;
    r.bx = 0x5678;
    pc::intr(0x15, r);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ah(), 0x86);
}

TEST_F(Bios, KeyboardPeekAndRead) {
    Regs r;
    r.ax = 0x0100;
    pc::intr(0x16, r);
    EXPECT_TRUE(r.flags & pc::kZeroFlag);
    pcm().pushKey(0x4400);  // F10
    pcm().pushKey(0x1E61);  // a
    r.ax = 0x0100;
    pc::intr(0x16, r);
    EXPECT_FALSE(r.flags & pc::kZeroFlag);
    EXPECT_EQ(r.ax, 0x4400);
    r.ax = 0x0000;
    pc::intr(0x16, r);
    EXPECT_EQ(r.ax, 0x4400);
    EXPECT_EQ(r.al(), 0);  // extended: ASCII 0 and the scan code
    r.ax = 0x0000;
    pc::intr(0x16, r);
    EXPECT_EQ(r.ax, 0x1E61);
    // Nothing left: with a manual clock the wait answers 0 instead of hanging.
    r.ax = 0x0000;
    pc::intr(0x16, r);
    EXPECT_EQ(r.ax, 0);
}

TEST_F(Bios, KeysTypedAtTheConsoleArriveAsBiosKeys) {
    pcm().console().typeBytes("\x1b[21~\x1bx\r\x7f");
    const uint16_t expected[] = {0x4400, 0x2D00, 0x1C0D, 0x0E08};
    for (uint16_t want : expected) {
        Regs r;
        r.ax = 0x0000;
        pc::intr(0x16, r);
        EXPECT_EQ(r.ax, want);
    }
}

TEST_F(Bios, FullKeyBufferDropsKeys) {
    for (size_t i = 0; i < pc::Bios::kKeyBufferSize; ++i) EXPECT_TRUE(pcm().bios().pushKey(0x1E61));
    EXPECT_FALSE(pcm().bios().pushKey(0x1E61));
}

TEST_F(Bios, UnknownPortReadsFFAndIgnoresWrites) {
    EXPECT_EQ(pc::inp(0x0300), 0xFF);
    pc::outp(0x0300, 0x12);
    EXPECT_EQ(pc::inp(0x0300), 0xFF);
    EXPECT_EQ(pc::inp(0xFFFF), 0xFF);
    // No UART is fitted in a test machine: COM1's line status reads FFh.
    EXPECT_EQ(pc::inp(0x3FD), 0xFF);
}

class MonochromeMachine : public Bios {
  protected:
    void SetUp() override { build(pc::Adapter::Monochrome, ""); }
};

TEST_F(MonochromeMachine, EquipmentSegmentAndCrtPort) {
    EXPECT_EQ(pc::peekWord(bda::kSegment, bda::kEquipment) & 0x30, 0x30);
    EXPECT_EQ(pc::peekWord(bda::kSegment, bda::kCrtBase), 0x3B4);
    EXPECT_EQ(pcm().video().segment(), 0xB000);
    EXPECT_EQ(video(0x0F00).al(), 7);
    EXPECT_EQ(video(0x1200, 0x0010).bl(), 0x10);  // no EGA
    // The text lands at B000h.
    video(0x0E41);
    EXPECT_EQ(pc::peek(0xB000, 0), 'A');
    EXPECT_EQ(pcm().screenRow(0)[0], 'A');
}

class CgaMachine : public Bios {
  protected:
    void SetUp() override { build(pc::Adapter::Cga, ""); }
};

TEST_F(CgaMachine, NoEgaAnswerAndARetraceWaitThatEnds) {
    EXPECT_EQ(video(0x1200, 0x0010).bl(), 0x10);
    EXPECT_EQ(pc::peekWord(bda::kSegment, bda::kEquipment) & 0x30, 0x20);
    const uint16_t status = uint16_t(pc::peekWord(bda::kSegment, bda::kCrtBase) + 6);
    EXPECT_EQ(status, 0x3DA);
    // The snow-avoiding wait: while bit 0 is set, then until it is set.
    int reads = 0;
    while ((pc::inp(status) & 1) && reads < 1000) ++reads;
    while (!(pc::inp(status) & 1) && reads < 1000) ++reads;
    EXPECT_LT(reads, 10);
}

}  // namespace
