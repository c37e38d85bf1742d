// The console's picture: CP437 glyphs, colours, drawing by difference, the cursor, the bell, and
// what a byte in the text buffer can never do to the sysop's terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/host/console.h"
#include "platform/host/cp437.h"
#include "platform/host/screen_painter.h"
#include "platform/pc/video.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

// Checks how a text buffer of character and attribute pairs becomes terminal output. The glyph
// table is tested first, then the painter on a bare cell array, then the console of a running
// machine, whose output a sink gathers in a string. Painter and console both remember what they
// drew last, so a test takes a first full drawing, changes cells and looks at what the next one
// adds. Cells count rows and columns from 0, while cursor sequences count from 1.
TEST(Cp437, SpotChecks) {
    EXPECT_EQ(pc::cp437::toUnicode(0x00), U' ');
    EXPECT_EQ(pc::cp437::toUnicode(0x01), U'\u263A');
    EXPECT_EQ(pc::cp437::toUnicode(0x07), U'\u2022');
    EXPECT_EQ(pc::cp437::toUnicode(0x0D), U'\u266A');
    EXPECT_EQ(pc::cp437::toUnicode(0x1B), U'\u2190');
    EXPECT_EQ(pc::cp437::toUnicode(0x41), U'A');
    EXPECT_EQ(pc::cp437::toUnicode(0x7F), U'\u2302');
    EXPECT_EQ(pc::cp437::toUnicode(0x82), U'\u00E9');
    EXPECT_EQ(pc::cp437::toUnicode(0xB0), U'\u2591');
    EXPECT_EQ(pc::cp437::toUnicode(0xC9), U'\u2554');
    EXPECT_EQ(pc::cp437::toUnicode(0xDB), U'\u2588');
    EXPECT_EQ(pc::cp437::toUnicode(0xE1), U'\u00DF');
    EXPECT_EQ(pc::cp437::toUnicode(0xFE), U'\u25A0');
    EXPECT_EQ(pc::cp437::toUnicode(0xFF), U'\u00A0');
    EXPECT_EQ(pc::cp437::utf8(0xC4), "\xe2\x94\x80");
    EXPECT_EQ(pc::cp437::utf8(0x9C), "\xc2\xa3");
}

// The loop starts at 1 because code 0 also gives a space, so a space has no single code to map
// back to.
TEST(Cp437, EveryGlyphIsPrintableAndMapsBack) {
    for (int code = 1; code < 256; ++code) {
        const char32_t ch = pc::cp437::toUnicode(uint8_t(code));
        // Shuts out the control ranges 00h-1Fh, 7Fh and 80h-9Fh. FFh just passes, as it gives
        // U+00A0.
        EXPECT_TRUE(ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0)) << code;
        if (code != 0x20) {
            EXPECT_EQ(pc::cp437::fromUnicode(ch), code) << code;
        }
    }
}

// Strips our own escape sequences (CSI ... final) and returns what is left.
std::string withoutCsi(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // An ESC without a following bracket is kept in the result, so that the tests looking for
        // stray control bytes still see it.
        if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
            // Skips ESC and the bracket, then runs to the final byte (40h-7Eh), which the loop's
            // own increment steps over. In ESC[5;11HHi the scan stops at the first H and "Hi" is
            // left.
            i += 2;
            while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E)) ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

class Painter : public ::testing::Test {
  protected:
    void put(int row, int col, uint8_t ch, uint8_t attribute) {
        // Two bytes a cell, 80 cells a row: row 4, column 10 is cell 330, so its character is at
        // 660 and its attribute at 661.
        cells[2 * (row * 80 + col)] = ch;
        cells[2 * (row * 80 + col) + 1] = attribute;
    }
    uint8_t cells[4000];
    pc::CursorState cursor;
    pc::ScreenPainter painter;
    void SetUp() override {
        // The array has no initialiser, so all 2000 cells are set to grey-on-black spaces before a
        // test paints them.
        for (int i = 0; i < 2000; ++i) put(i / 80, i % 80, ' ', 0x07);
    }
};

TEST_F(Painter, FirstPaintClearsAndDrawsAllThenOnlyTheDifference) {
    const std::string first = painter.paint(cells, cursor);
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(withoutCsi(first), std::string(2000, ' '));
    EXPECT_EQ(painter.paint(cells, cursor), "");
    put(4, 10, 'H', 0x1E);
    put(4, 11, 'i', 0x1E);
    const std::string diff = painter.paint(cells, cursor);
    // Row 4, column 10 becomes 5;11. Attribute 1Eh is bright yellow (93) on blue (44), and the
    // second cell follows with no sequence of its own, being adjacent and of the same colour.
    EXPECT_NE(diff.find("\x1b[5;11H\x1b[0;93;44mHi"), std::string::npos) << diff;
    EXPECT_EQ(withoutCsi(diff), "Hi");
    painter.invalidate();
    EXPECT_EQ(withoutCsi(painter.paint(cells, cursor)).size(), 2000u);
}

TEST_F(Painter, TextBufferBytesNeverReachTheTerminalAsControls) {
    // The literal is in two parts because a hex escape takes every hex digit that follows: the 31
    // would otherwise join the 9b.
    const std::string hostile =
        "\x1b[2J\x1b]0;owned\x07\r\n\x08\x9b"
        "31m";
    for (size_t i = 0; i < hostile.size(); ++i) put(0, int(i), uint8_t(hostile[i]), 0x07);
    const std::string out = painter.paint(cells, cursor);
    const std::string text = withoutCsi(out);
    // Unsigned, because the bytes of UTF-8 glyphs would be negative in a signed char and fail the
    // comparison.
    for (unsigned char c : text) EXPECT_GE(c, 0x20) << "a raw control byte got through";
    // Every ESC in the output starts one of our own sequences.
    for (size_t i = out.find('\x1b'); i != std::string::npos; i = out.find('\x1b', i + 1))
        EXPECT_EQ(out[i + 1], '[');
    EXPECT_NE(text.find("\xe2\x86\x90[2J"), std::string::npos);  // the ESC shown as its arrow
    EXPECT_EQ(out.find("\x1b]"), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
}

TEST_F(Painter, ASmallerTerminalGetsTheTopLeftPartOnly) {
    painter.setTerminalSize(10, 40);
    put(0, 39, 'a', 0x07);
    put(0, 40, 'b', 0x07);
    put(9, 0, 'c', 0x07);
    put(10, 0, 'd', 0x07);
    const std::string text = withoutCsi(painter.paint(cells, cursor));
    // 10 rows of 40 columns, one byte each as all the characters are ASCII.
    EXPECT_EQ(text.size(), 400u);
    EXPECT_NE(text.find('a'), std::string::npos);
    EXPECT_NE(text.find('c'), std::string::npos);
    EXPECT_EQ(text.find('b'), std::string::npos);
    EXPECT_EQ(text.find('d'), std::string::npos);
    // The cursor is parked on the last row of the terminal's own size, here 10 and not 25.
    EXPECT_NE(painter.release().find("\x1b[10;1H\r\n"), std::string::npos);
}

TEST_F(Painter, ColoursBlinkAndBright) {
    EXPECT_EQ(painter.sgr(0x07), "\x1b[0;37;40m");
    EXPECT_EQ(painter.sgr(0x1F), "\x1b[0;97;44m");
    EXPECT_EQ(painter.sgr(0x4E), "\x1b[0;93;41m");
    // Bit 7 is blink (5), the next three bits are the background and the low four the foreground.
    EXPECT_EQ(painter.sgr(0x8F), "\x1b[0;97;40;5m");
    EXPECT_EQ(painter.sgr(0x70), "\x1b[0;30;47m");
    // The PC has blue in bit 0 and red in bit 2, ANSI the reverse: 3 (blue and green) becomes 6.
    EXPECT_EQ(painter.sgr(0x03), "\x1b[0;36;40m");  // PC cyan is ANSI 6
    pc::ScreenPainter mono(true);
    // Monochrome has no colours to send: 70h turns into reverse, 01h into underline and 0Fh into
    // bold.
    EXPECT_EQ(mono.sgr(0x70), "\x1b[0;7m");
    EXPECT_EQ(mono.sgr(0x01), "\x1b[0;4m");
    EXPECT_EQ(mono.sgr(0x0F), "\x1b[0;1m");
}

TEST_F(Painter, CursorMovesAndHidesAndReleaseGivesTheTerminalBack) {
    // Takes the full first drawing out of the way, so the next output comes from the cursor alone.
    painter.paint(cells, cursor);
    cursor.row = 23;
    cursor.col = 9;
    const std::string moved = painter.paint(cells, cursor);
    EXPECT_NE(moved.find("\x1b[24;10H"), std::string::npos);
    EXPECT_NE(moved.find("\x1b[?25h"), std::string::npos);
    cursor.visible = false;
    const std::string hidden = painter.paint(cells, cursor);
    EXPECT_NE(hidden.find("\x1b[?25l"), std::string::npos);
    EXPECT_EQ(hidden.find("\x1b[?25h"), std::string::npos);
    const std::string release = painter.release();
    // Searching backwards from position 0 can match only at the start, so this tests a prefix:
    // colours are reset before anything else.
    EXPECT_EQ(release.rfind("\x1b[0m", 0), 0u);
    EXPECT_NE(release.find("\x1b[25;1H\r\n"), std::string::npos);
    EXPECT_NE(release.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(release.find("\x1b[0 q"), std::string::npos);
}

class ConsoleDrawing : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        // The sink appends, so tests clear the string before the step they want to look at.
        pcm().console().setOutputSink([this](std::string_view s) { drawn.append(s); });
    }
    std::string drawn;
};

TEST_F(ConsoleDrawing, DrawsPageZeroAtIdleByDifference) {
    pc::idle();
    EXPECT_NE(drawn.find("\x1b[2J"), std::string::npos);
    drawn.clear();
    // Offset 326 is row 2, column 3 counted from 0, hence 3;4 in the output.
    pc::poke(0xB800, 2 * (2 * 80 + 3), 0xC9);  // row 3, column 4: a double corner
    pc::poke(0xB800, 2 * (2 * 80 + 3) + 1, 0x0C);
    pc::poke(0xB800, 4096, 'X');  // page 1 is not shown
    pc::idle();
    EXPECT_NE(drawn.find("\x1b[3;4H\x1b[0;91;40m\xe2\x95\x94"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find('X'), std::string::npos);
    drawn.clear();
    pc::idle();
    EXPECT_EQ(drawn, "");
}

TEST_F(ConsoleDrawing, DrawsOnTicksAndRingsOnceWhileTheSpeakerSounds) {
    pc::idle();
    drawn.clear();
    pc::poke(0xB800, 0, 'Z');
    // Longer than one timer tick of about 55 ms; the port read then gives the machine its chance
    // to act on it.
    clock().advanceMs(60);
    pc::inp(0x80);  // a tick: drawn without an idle
    EXPECT_NE(drawn.find('Z'), std::string::npos);
    drawn.clear();
    // The two-tone bell of the door's local window.
    for (uint8_t high : {0x0F, 0x28}) {
        // Sets timer channel 2 to a square wave, with the divisor sent low byte first. Bits 0 and
        // 1 of port 61h then switch the sound on and off.
        pc::outp(0x43, 0xB6);
        pc::outp(0x42, 0x00);
        pc::outp(0x42, high);
        pc::outp(0x61, pc::inp(0x61) | 3);
        pc::outp(0x61, pc::inp(0x61) & ~3);
    }
    // Both tones sound with no time passing on the manual clock, and they count as one ring.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\a'), 1);
    clock().advanceMs(1000);
    pc::outp(0x61, pc::inp(0x61) | 3);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\a'), 2);
    // The BIOS teletype's bell (DOS console output of a 07h) rings too, and writes no cell.
    clock().advanceMs(1000);
    pc::Regs r;
    // AH=0Eh is the teletype call, AL=07h the character.
    r.ax = 0x0E07;
    pc::intr(0x10, r);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\a'), 3);
    EXPECT_EQ(pcm().screenRow(0)[0], 'Z');
    EXPECT_EQ(pcm().video().cursor(0).col, 0);
}

TEST_F(ConsoleDrawing, ChildGetsTheTerminalAndTheScreenComesBackWhole) {
    pc::idle();
    drawn.clear();
    pcm().console().suspendForChild();
    EXPECT_NE(drawn.find("\x1b[?25h"), std::string::npos);
    drawn.clear();
    pc::poke(0xB800, 0, 'Q');
    pc::idle();
    EXPECT_EQ(drawn, "");  // nothing drawn while the child has it
    pcm().console().resumeAfterChild();
    EXPECT_NE(drawn.find("\x1b[2J"), std::string::npos);
    // The whole screen is sent again, not just the Q: a child may have left anything on the
    // terminal.
    EXPECT_EQ(withoutCsi(drawn).size(), 2000u);
}

TEST_F(ConsoleDrawing, ExitLeavesTheLastScreenAndResetsTheTerminal) {
    pc::poke(0xB800, 0, 'L');
    pc::idle();
    pc::poke(0xB800, 2, 'S');  // written after the last drawing: shown all the same
    drawn.clear();
    // The exit arrives as an exception here, so the test can go on to look at the output.
    EXPECT_THROW(pcm().exitProcess(0), pc::ProcessExit);
    EXPECT_NE(drawn.find('S'), std::string::npos);
    // The late cell has to be drawn before the cursor leaves for the last row.
    EXPECT_LT(drawn.find('S'), drawn.find("\x1b[25;1H\r\n"));
    EXPECT_EQ(drawn.find("\x1b[2J"), std::string::npos);  // the screen stays
    EXPECT_NE(drawn.find("\x1b[0m"), std::string::npos);
    EXPECT_NE(drawn.find("\x1b[?25h"), std::string::npos);
}

TEST_F(ConsoleDrawing, ARunThatEndsBeforeItsFirstDrawingStillLeavesItsScreen) {
    pc::poke(0xB800, 0, 'E');
    EXPECT_EQ(drawn, "");
    EXPECT_THROW(pcm().exitProcess(0), pc::ProcessExit);
    EXPECT_NE(drawn.find('E'), std::string::npos);
    EXPECT_NE(drawn.find("\x1b[25;1H\r\n"), std::string::npos);
}

TEST_F(ConsoleDrawing, FatalReportGoesBelowTheCursorInLightRed) {
    pc::Regs r;
    r.ax = 0x0200;
    // DH is the row counted from 0, so the cursor is on row 5 and the report is expected on
    // screenRow(6).
    r.dx = 0x0500;  // row 6
    pc::intr(0x10, r);
    testing::internal::CaptureStderr();
    pcm().reportFatal("File not found: GAME.CFG");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File not found: GAME.CFG\n");
    EXPECT_EQ(pcm().screenRow(6).substr(0, 24), "File not found: GAME.CFG");
    EXPECT_EQ(pcm().screenAttribute(6, 0), 0x0C);
    EXPECT_NE(drawn.find("File not found"), std::string::npos);
}

TEST(ConsoleHeadless, HeadlessWithoutTerminal) {
    auto clock = std::make_shared<pc::ManualClock>();
    pc::MachineOptions o;
    o.clock = clock;
    o.throwOnExit = true;
    pc::Machine& m = pc::installMachine(o);
    EXPECT_TRUE(m.console().headless());
    // With no terminal, drawing and ringing must simply return.
    m.console().draw();
    m.console().ringBell();
    // The machine is installed globally, so it is taken down for the tests that follow; m must not
    // be used after this.
    pc::uninstallMachine();
}

}  // namespace
