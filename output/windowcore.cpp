// The window table and the cell-level primitives beneath the window operations.
#include "output/windowcore.h"

#include <cstdint>

#include "output/videobios.h"
#include "platform/runtime/pc.h"

namespace lk::win {
namespace {

WindowTable theTable;  // the window module's own table, as the serial driver keeps its own

}  // namespace

WindowTable& table() {
    return theTable;
}

void resetWindows() {
    theTable = WindowTable{};
}

// Handles are 1-based, so handle 2 is windows[1]; callers must test for null before using the
// result.
LocalWindow* window(int handle) {
    if (handle != 1 && handle != 2) return nullptr;
    return &table().windows[handle - 1];
}

uint8_t* cellAt(const LocalWindow& w, uint16_t address) {
    return pc::memoryAt(w.videoSegment, address);
}

// Two bytes per cell: with 80 columns, row 2 and column 5 give 2 * 165 = 330 bytes past
// pageOffset. The cast keeps the sum within 16 bits.
uint16_t addressOf(const LocalWindow& w, int row, int col) {
    return static_cast<uint16_t>(w.pageOffset + 2 * (row * w.columns + col));
}

void recomputeAddress(LocalWindow& w) {
    w.cursorAddress = addressOf(w, w.cursorRow, w.cursorCol);
}

void moveHardwareCursor(const LocalWindow& w) {
    video::setHardwareCursor(w.page, w.cursorRow, w.cursorCol);
}

// Row and column are narrowed to bytes and not clipped to the window, so the caller must pass
// coordinates that lie inside it.
void moveCursor(LocalWindow& w, int row, int col) {
    w.cursorRow = static_cast<uint8_t>(row);
    w.cursorCol = static_cast<uint8_t>(col);
    recomputeAddress(w);
    moveHardwareCursor(w);
}

void putCell(const LocalWindow& w, uint16_t address, uint8_t ch, uint8_t attribute) {
    if (w.retracePort != 0) {
        uint16_t flags = video::waitForRetrace(w.retracePort);
        uint8_t* cell = cellAt(w, address);
        cell[0] = ch;
        cell[1] = attribute;
        // The wait returned with interrupts off; leaving without this would keep them off.
        pc::restoreFlags(flags);
        return;
    }
    uint8_t* cell = cellAt(w, address);
    cell[0] = ch;
    cell[1] = attribute;
}

bool PlainStore(LocalWindow& w, uint8_t ch) {
    putCell(w, w.cursorAddress, ch, w.attribute);
    // Only the address moves here. cursorCol stays behind until the caller, told by the true
    // result, advances it.
    w.cursorAddress += 2;
    return true;
}

// Both ends are inclusive; nothing is written when fromCol exceeds toCol.
void blankCells(const LocalWindow& w, int row, int fromCol, int toCol) {
    for (int c = fromCol; c <= toCol; ++c) putCell(w, addressOf(w, row, c), ' ', w.attribute);
}

// The column is kept and the hardware cursor is not moved; that is left to the caller.
void lineFeed(LocalWindow& w) {
    if (w.cursorRow < w.bottom) {
        ++w.cursorRow;
    } else {
        video::scrollUp(1, w.attribute, w.top, w.left, w.bottom, w.right);
    }
    recomputeAddress(w);
}

void clearWindow(LocalWindow& w) {
    video::scrollUp(0, w.attribute, w.top, w.left, w.bottom, w.right);
    moveCursor(w, w.top, w.left);
}

}  // namespace lk::win
