// Escape sequences for the local window: cursor moves, save and restore, erase, wrap mode and
// colours. Anything it does not know ends the sequence and shows as text, never as an error.
#include "output/ansiinterpreter.h"

#include <algorithm>
#include <iterator>

namespace lk::win {
namespace {

constexpr uint8_t kEscape = 27;
// ANSI colour order to PC colour order.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int countOrOne(uint16_t n) {
    return n == 0 ? 1 : n;
}

uint8_t applySgr(uint8_t a, uint16_t p) {
    switch (p) {
        case 0:
            return 0x07;
        case 1:
            return a | 0x08;
        case 2:
            return a & ~0x08;
        case 4:
            return (a & ~0x07) | 0x01;
        case 5:
            return a | 0x80;
        case 7:
            return (a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07);
        case 8:
            return 0x00;
        default:
            break;
    }
    if (p >= 30 && p <= 37) return (a & ~0x07) | kAnsiToPc[p - 30];
    if (p >= 40 && p <= 47) return (a & ~0x70) | (kAnsiToPc[p - 40] << 4);
    return a;
}

// A final byte of a control sequence. True when it was shown as a character instead.
bool finish(LocalWindow& w, uint8_t ch) {
    w.ansiState = 0;
    const int n = countOrOne(w.ansiParams[w.ansiParamCount]);
    const int row = w.cursorRow, col = w.cursorCol;
    switch (ch) {
        case 'A':
            if (row != w.top) moveCursor(w, std::max<int>(w.top, row - n), col);
            return false;
        case 'B':
            if (row != w.bottom) moveCursor(w, std::min<int>(w.bottom, row + n), col);
            return false;
        case 'C':
            if (col != w.right) moveCursor(w, row, std::min<int>(w.right, col + n));
            return false;
        case 'D':
            if (col != w.left) moveCursor(w, row, std::max<int>(w.left, col - n));
            return false;
        case 'H':
        case 'f': {
            int r = countOrOne(w.ansiParams[0]) - 1, c = countOrOne(w.ansiParams[1]) - 1;
            moveCursor(w, std::clamp<int>(r, w.top, w.bottom), std::clamp<int>(c, w.left, w.right));
            return false;
        }
        case 's':
            w.savedCursor = static_cast<uint16_t>(row << 8 | col);
            return false;
        case 'u':
            moveCursor(w, w.savedCursor >> 8, w.savedCursor & 0xFF);
            return false;
        case 'J':
            if (w.ansiParams[w.ansiParamCount] == 2) {
                clearWindow(w);
                return false;
            }
            return PlainStore(w, ch);
        case 'K':
            blankCells(w, row, col, w.right);
            return false;
        case 'h':
            if (w.ansiParams[w.ansiParamCount] == 7) w.wordWrap = 1;
            return false;
        case 'l':
            w.wordWrap = 0;
            return false;
        case 'm':
            for (int i = 0; i <= w.ansiParamCount; ++i)
                w.attribute = applySgr(w.attribute, w.ansiParams[i]);
            return false;
        default:
            return PlainStore(w, ch);
    }
}

// A byte inside a control sequence, taken into the parameters being read (count is the index of
// the one accumulating): true when it was a parameter byte, false when it is the final byte.
bool takeParameterByte(uint16_t* params, uint8_t& count, uint8_t ch) {
    if (ch == '=') return true;
    if (ch >= '0' && ch <= '9') {
        params[count] = static_cast<uint16_t>(params[count] * 10 + (ch - '0'));
        return true;
    }
    if (ch == ';') {
        if (count < 9) ++count;
        return true;
    }
    return false;
}

void startSequence(LocalWindow& w) {
    std::fill(std::begin(w.ansiParams), std::end(w.ansiParams), 0);
    w.ansiParamCount = 0;
    w.ansiState = 1;
}

}  // namespace

size_t AnsiSequence(LocalWindow& w, std::string_view text, bool& shown) {
    if (w.charRoutine != &AnsiStore || w.ansiState != 0 || text.size() < 3 || text[0] != kEscape ||
        text[1] != '[')
        return 0;
    decltype(LocalWindow::ansiParams) params = {};
    uint8_t count = 0;
    size_t end = 2;
    while (end < text.size() && takeParameterByte(params, count, static_cast<uint8_t>(text[end])))
        ++end;
    if (end == text.size() || isWindowControl(static_cast<uint8_t>(text[end]))) return 0;
    std::copy(std::begin(params), std::end(params), std::begin(w.ansiParams));
    w.ansiParamCount = count;
    w.ansiState = 2;
    shown = finish(w, static_cast<uint8_t>(text[end]));
    return end + 1;
}

bool AnsiStore(LocalWindow& w, uint8_t ch) {
    switch (w.ansiState) {
        case 0:
            if (ch != kEscape) return PlainStore(w, ch);
            startSequence(w);
            return false;
        case 1:
            if (ch == '[') {
                w.ansiState = 2;
                return false;
            }
            w.ansiState = 0;
            return PlainStore(w, ch);
        default:
            if (takeParameterByte(w.ansiParams, w.ansiParamCount, ch)) return false;
            return finish(w, ch);
    }
}

}  // namespace lk::win
