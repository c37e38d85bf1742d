/*
 * Turns a text page into the escape sequences that update a terminal, by comparing it with a copy
 * of the cells sent before. paint() records the new page and cursor as already shown, so its
 * result must reach the terminal whole and in order; after a loss, invalidate() makes the next
 * paint start from a cleared screen. A change of the visible size forces the same full repaint.
 */
#include "platform/host/screen_painter.h"

#include "platform/host/cp437.h"

namespace pc {

namespace {
// PC colour order (blue = 1, red = 4) to ANSI colour order (red = 1, blue = 4).
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void moveTo(std::string& out, int row, int col) {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(col + 1);
    out += 'H';
}
}  // namespace

// Starts from a reset, so the result does not depend on the colours set before. In colour, 1Eh has
// foreground 14 and background 1, which gives "0;93;44".
std::string ScreenPainter::sgr(uint8_t a) const {
    std::string s = "\x1b[0";
    if (monochrome_) {
        const uint8_t fg = a & 0x07, bg = (a >> 4) & 0x07;
        // Tested before the plain fg == 0 case, or 70h would come out invisible instead of
        // reversed.
        if (bg == 7 && fg == 0) {
            s += ";7";  // reverse video
        } else if (fg == 0) {
            s += ";30;40";  // invisible
        } else if (fg == 1) {
            s += ";4";  // underline
        }
        if (a & 0x08) s += ";1";
        if (a & 0x80) s += ";5";
    } else {
        const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
        s += ';';
        s += std::to_string(fg >= 8 ? 90 + kAnsiOf[fg - 8] : 30 + kAnsiOf[fg]);
        s += ';';
        s += std::to_string(40 + kAnsiOf[bg]);
        if (a & 0x80) s += ";5";
    }
    s += 'm';
    return s;
}

void ScreenPainter::setTerminalSize(int rows, int columns) {
    // A size that is zero, negative or larger than the page falls back to the full page.
    const int newRows = rows > 0 && rows < kRows ? rows : kRows;
    const int newColumns = columns > 0 && columns < kColumns ? columns : kColumns;
    if (newRows != visibleRows_ || newColumns != visibleColumns_) valid_ = false;
    visibleRows_ = newRows;
    visibleColumns_ = newColumns;
}

std::string ScreenPainter::paint(const uint8_t* cells, const CursorState& cursor) {
    std::string out;
    // No attribute byte equals -1, so the first cell sent brings its colour with it.
    int attribute = -1;
    if (!valid_) {
        out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    }
    int termRow = -1, termCol = -1;  // where the terminal's cursor is after our writes
    for (int row = 0; row < visibleRows_; ++row) {
        for (int col = 0; col < visibleColumns_; ++col) {
            const int i = row * kColumns + col;
            const uint16_t cell = uint16_t(cells[2 * i] | (cells[2 * i + 1] << 8));
            if (valid_ && shown_[i] == cell) continue;
            if (out.empty()) out += "\x1b[?25l";  // no cursor flicker while painting
            // Neighbouring changed cells need one move only, as writing a glyph carries the cursor
            // to the next column.
            if (termRow != row || termCol != col) moveTo(out, row, col);
            const uint8_t a = uint8_t(cell >> 8);
            if (a != attribute) {
                out += sgr(a);
                attribute = a;
            }
            out += cp437::utf8(uint8_t(cell & 0xFF));
            shown_[i] = cell;
            termRow = row;
            termCol = col + 1;
            if (termCol == visibleColumns_) termRow = -1;  // pending wrap: position anew
        }
    }
    // Worked out before valid_ is set, so that a full repaint places the cursor even when it has
    // not moved.
    const bool cursorChanged = !valid_ || !(cursor == cursor_);
    valid_ = true;
    if (out.empty() && !cursorChanged) return out;
    if (!out.empty() || cursorChanged) {
        if (out.empty()) out += "\x1b[?25l";
        // A cursor outside the painted part is held at its edge: row 24 with 20 visible rows goes
        // to row 19.
        moveTo(out, cursor.row < visibleRows_ ? cursor.row : visibleRows_ - 1,
               cursor.col < visibleColumns_ ? cursor.col : visibleColumns_ - 1);
        // shapeSent_ covers the first paint, where a block cursor equals the default cursor_ and
        // the comparison alone would send no shape.
        if (cursorShapes_ && (cursor.underline != cursor_.underline || !shapeSent_)) {
            out += cursor.underline ? "\x1b[4 q" : "\x1b[2 q";
            shapeSent_ = true;
        }
        // A hidden cursor needs nothing here, since the output already began by hiding it.
        if (cursor.visible) out += "\x1b[?25h";
    }
    cursor_ = cursor;
    return out;
}

// Leaves the record of the page as it is, so painting again afterwards needs invalidate() first to
// get a full repaint.
std::string ScreenPainter::release() const {
    std::string out = "\x1b[0m";
    if (valid_) {
        moveTo(out, visibleRows_ - 1, 0);
        out += "\r\n";
    }
    if (cursorShapes_ && shapeSent_) out += "\x1b[0 q";
    out += "\x1b[?25h";
    return out;
}

}  // namespace pc
