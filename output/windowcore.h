#pragma once
// The two LocalWindows and the video facts they share, and the cell-level primitives the window
// operations and the ANSI interpreter are built from. Internal to the output module.
#include <cstdint>

namespace lk::win {

struct LocalWindow;
// What a printable byte goes through: plain store or the ANSI interpreter. True when a character
// was stored at the cursor (the caller then advances the column).
using CharRoutine = bool (*)(LocalWindow& w, uint8_t ch);

bool PlainStore(LocalWindow& w, uint8_t ch);

// The control characters a window write acts on (bell, backspace, tab, line feed, form feed,
// carriage return) instead of passing them to the character routine, also within a sequence.
constexpr bool isWindowControl(uint8_t ch) {
    return ch == 7 || ch == 8 || ch == 9 || ch == 10 || ch == 12 || ch == 13;
}

struct LocalWindow {
    CharRoutine charRoutine = &PlainStore;
    uint16_t pageOffset = 0;
    uint8_t cursorCol = 0, cursorRow = 0;  // 0-based absolute screen coordinates
    uint16_t videoSegment = 0;
    uint16_t cursorAddress = 0;
    uint16_t retracePort = 0;  // CRT status port when snow must be avoided, else 0
    uint16_t columns = 0;
    uint8_t page = 0;
    uint8_t top = 255, left = 0, bottom = 0, right = 0;  // inclusive; top 255: not defined yet
    uint8_t wordWrap = 0;
    uint8_t attribute = 7;
    uint8_t tabWidth = 8;
    // The escape sequence being read: ansiParamCount is the index of the parameter being
    // accumulated (so it also serves as the parameter pointer).
    uint16_t ansiParams[10] = {};
    uint16_t savedCursor = 0;  // row << 8 | column
    uint8_t ansiParamCount = 0;
    uint8_t ansiState = 0;  // 0 normal, 1 after escape, 2 inside a control sequence

    bool defined() const { return top != 255; }
};

// Facts about the adapter, settled on the first window definition of a machine.
struct VideoFacts {
    bool known = false;
    uint16_t segment = 0xB800;
    uint16_t retracePort = 0;
    bool monochrome = false;
};

struct WindowTable {
    LocalWindow windows[2];
    VideoFacts video;
};

// The windows of the machine now installed. A freshly installed machine (a new test, say) starts
// from the defaults, as the program would at its start.
WindowTable& table();
// The two windows as a new program finds them.
void resetWindows();
// Handle 1 or 2, else null.
LocalWindow* window(int handle);

// Cell access: one character-and-attribute word at a byte offset of the window's buffer.
uint8_t* cellAt(const LocalWindow& w, uint16_t address);
uint16_t addressOf(const LocalWindow& w, int row, int col);
void recomputeAddress(LocalWindow& w);
// Puts the window cursor at (row, col), recomputes the address and moves the hardware cursor.
void moveCursor(LocalWindow& w, int row, int col);
void moveHardwareCursor(const LocalWindow& w);

// Writes one cell, with the retrace wait on a CGA.
void putCell(const LocalWindow& w, uint16_t address, uint8_t ch, uint8_t attribute);
// Blanks columns from..to of a row in the window's attribute.
void blankCells(const LocalWindow& w, int row, int fromCol, int toCol);
// Line feed: down one row, or the window scrolls up one line at the bottom.
void lineFeed(LocalWindow& w);
// Blank the window and home the cursor.
void clearWindow(LocalWindow& w);

}  // namespace lk::win
