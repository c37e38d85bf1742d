// The window operations and the wrappers the rest of the door writes the local screen with.
#include "output/localwindow.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "door/doorstate.h"
#include "output/ansiinterpreter.h"
#include "output/videobios.h"
#include "output/windowcore.h"
#include "platform/runtime/pc.h"

namespace lk {
namespace {

using win::LocalWindow;

constexpr int kBadHandle = -1;
constexpr int kBadPage = -10;
constexpr int kNotDefined = -11;

int rounded(float v) {
    return static_cast<int>(std::lround(v));
}

void settleVideoFacts(win::VideoFacts& v) {
    if (v.known) return;
    v.known = true;
    uint16_t equipment = pc::peekWord(pc::bda::kSegment, pc::bda::kEquipment);
    if ((equipment & 0x30) == 0x30) {
        v.monochrome = true;
        v.segment = 0xB000;
        v.retracePort = 0;
        return;
    }
    v.segment = 0xB800;
    v.retracePort =
        video::egaPresent()
            ? 0
            : static_cast<uint16_t>(pc::peekWord(pc::bda::kSegment, pc::bda::kCrtBase) + 6);
}

// The column passed the right edge after a stored character: break the line, moving the
// partial word along when word wrap is on.
void breakLine(LocalWindow& w) {
    const int row = w.cursorRow;
    const int stored = w.cursorCol - 1;  // column of the character just stored
    int space = -1;
    if (w.wordWrap == 1 && *win::cellAt(w, win::addressOf(w, row, stored)) != ' ') {
        const int lowest = std::max<int>(w.left, stored - (w.right - w.left));
        for (int c = stored - 1; c >= lowest; --c) {
            if (*win::cellAt(w, win::addressOf(w, row, c)) == ' ') {
                space = c;
                break;
            }
        }
    }
    if (space < 0) {
        w.cursorCol = w.left;
        win::lineFeed(w);
        return;
    }
    // Lift the word, blank its old cells, then put it at the start of the next line.
    const int length = stored - space;
    uint8_t cells[2 * 256];
    for (int i = 0; i < length; ++i) {
        const uint8_t* cell = win::cellAt(w, win::addressOf(w, row, space + 1 + i));
        cells[2 * i] = cell[0];
        cells[2 * i + 1] = cell[1];
    }
    win::blankCells(w, row, space + 1, stored);
    win::lineFeed(w);
    for (int i = 0; i < length; ++i) {
        win::putCell(w, win::addressOf(w, w.cursorRow, w.left + i), cells[2 * i], cells[2 * i + 1]);
    }
    w.cursorCol = static_cast<uint8_t>(w.left + length);
    win::recomputeAddress(w);
}

void tab(LocalWindow& w) {
    const int width = w.tabWidth == 0 ? 1 : w.tabWidth;
    const int next = (w.cursorCol / width + 1) * width;
    if (next > w.right) {
        w.cursorCol = w.left;
        win::lineFeed(w);
    } else {
        w.cursorCol = static_cast<uint8_t>(next);
        win::recomputeAddress(w);
    }
}

// The column moved on after a stored character, the line broken past the edge.
void advance(LocalWindow& w) {
    ++w.cursorCol;
    if (w.cursorCol > w.right) breakLine(w);
}

// A character through the store routine, the column moved on and the line broken past the edge.
void storeAndAdvance(LocalWindow& w, uint8_t ch, win::CharRoutine store) {
    if (store(w, ch)) advance(w);
}

// What ends a run of plain characters: 1 a control character the write acts on, 2 the escape
// that starts a sequence in a window interpreting ANSI.
constexpr std::array<uint8_t, 256> kRunStops = [] {
    std::array<uint8_t, 256> stops{};
    for (int c = 0; c < 256; ++c)
        if (win::isWindowControl(static_cast<uint8_t>(c))) stops[c] = 1;
    stops[27] = 2;
    return stops;
}();

// Whether any of eight bytes is below 20h. Every byte that ends a run is, so eight bytes with
// none below it are all stored as they are.
constexpr bool anyBelowSpace(uint64_t bytes) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    return ((bytes - ones * 0x20) & ~bytes & ones * 0x80) != 0;
}

// Four characters (the first in the lowest byte) spread to the character bytes of four cells.
constexpr uint64_t toCells(uint64_t four) {
    four = (four | four << 16) & 0x0000FFFF0000FFFFull;
    return (four | four << 8) & 0x00FF00FF00FF00FFull;
}

// Stores the text's first characters that would each be stored as they are at the cursor, on
// this row, in one go: no control character, no escape sequence to read, no wait for the retrace,
// and no further than the right edge. The line breaks after them as after their last character.
// Returns how many it stored.
size_t storePlainRun(LocalWindow& w, std::string_view text) {
    const bool plainRoutine = w.charRoutine == &win::PlainStore;
    const bool ansiAtRest = w.charRoutine == &win::AnsiStore && w.ansiState == 0;
    if ((!plainRoutine && !ansiAtRest) || w.retracePort != 0 || w.cursorCol > w.right) return 0;
    const uint8_t stops = plainRoutine ? 1 : 3;
    const size_t room = std::min(text.size(), size_t(w.right - w.cursorCol + 1));
    uint8_t* cell = win::cellAt(w, w.cursorAddress);
    const uint8_t attribute = w.attribute;
    size_t n = 0;
    // Eight cells at a time while eight printable characters follow, then one at a time.
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t attributes = uint64_t(attribute) * 0x0100010001000100ull;
        for (; n + 8 <= room; n += 8) {
            uint64_t eight = 0;
            std::memcpy(&eight, text.data() + n, sizeof eight);
            if (anyBelowSpace(eight)) break;
            const uint64_t low = toCells(eight & 0xFFFFFFFFu) | attributes;
            const uint64_t high = toCells(eight >> 32) | attributes;
            std::memcpy(cell + 2 * n, &low, sizeof low);
            std::memcpy(cell + 2 * n + 8, &high, sizeof high);
        }
    }
    for (; n < room; ++n) {
        const auto ch = static_cast<uint8_t>(text[n]);
        if ((kRunStops[ch] & stops) != 0) break;
        cell[2 * n] = ch;
        cell[2 * n + 1] = attribute;
    }
    if (n == 0) return 0;
    w.cursorAddress = static_cast<uint16_t>(w.cursorAddress + 2 * n);
    w.cursorCol = static_cast<uint8_t>(w.cursorCol + n);
    if (w.cursorCol > w.right) breakLine(w);
    return n;
}

}  // namespace

int WinDefine(int handle, int page, int top, int left, int bottom, int right) {
    LocalWindow* w = win::window(handle);
    if (w == nullptr) return kBadHandle;
    win::VideoFacts& v = win::table().video;
    settleVideoFacts(v);
    if (v.monochrome) {
        page = 0;
    } else if (page > 3) {
        return kBadPage;
    }
    w->page = static_cast<uint8_t>(page);
    w->top = static_cast<uint8_t>(top - 1);
    w->left = static_cast<uint8_t>(left - 1);
    w->bottom = static_cast<uint8_t>(bottom - 1);
    w->right = static_cast<uint8_t>(right - 1);
    w->columns = pc::peekWord(pc::bda::kSegment, pc::bda::kColumns);
    w->videoSegment = v.segment;
    w->retracePort = v.retracePort;
    w->pageOffset = static_cast<uint16_t>(w->page * 4096);
    win::moveCursor(*w, w->top, w->left);
    return 0;
}

int WinAnsiOn(int handle) {
    LocalWindow* w = win::window(handle);
    if (w == nullptr) return kBadHandle;
    w->charRoutine = &win::AnsiStore;
    w->ansiState = 0;
    return 0;
}

int WinWrite(int handle, std::string_view text) {
    LocalWindow* w = win::window(handle);
    if (w == nullptr) return kBadHandle;
    if (text.empty()) return 0;
    if (!w->defined()) return kNotDefined;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        const std::string_view rest = text.substr(i);
        bool shown = false;
        // A control character is acted on below; an escape may start a whole sequence.
        size_t n = 0;
        if (ch == 27) {
            n = win::AnsiSequence(*w, rest, shown);
        } else if (!win::isWindowControl(ch)) {
            n = storePlainRun(*w, rest);
        }
        if (n > 0) {
            if (shown) advance(*w);
            i += n - 1;
            continue;
        }
        switch (ch) {
            case 13:
                w->cursorCol = w->left;
                win::recomputeAddress(*w);
                break;
            case 7:
                video::twoToneBell();
                break;
            case 8:
                if (w->cursorCol > w->left) {
                    --w->cursorCol;
                    win::recomputeAddress(*w);
                }
                break;
            case 9:
                tab(*w);
                break;
            case 10:
                win::lineFeed(*w);
                break;
            case 12:
                win::clearWindow(*w);
                break;
            default:
                storeAndAdvance(*w, ch, w->charRoutine);
                break;
        }
    }
    win::recomputeAddress(*w);
    win::moveHardwareCursor(*w);
    return 0;
}

int WinWriteTyped(int handle, std::string_view text) {
    LocalWindow* w = win::window(handle);
    if (w == nullptr) return kBadHandle;
    if (text.empty()) return 0;
    if (!w->defined()) return kNotDefined;
    for (unsigned char ch : text) storeAndAdvance(*w, ch, &win::PlainStore);
    win::recomputeAddress(*w);
    win::moveHardwareCursor(*w);
    return 0;
}

int WinGetCursor(int handle, int& row, int& col) {
    LocalWindow* w = win::window(handle);
    if (w == nullptr) return kBadHandle;
    if (!w->defined()) return kNotDefined;
    row = w->cursorRow + 1;
    col = w->cursorCol + 1;
    return 0;
}

int WinLocate(int handle, int row, int col) {
    LocalWindow* w = win::window(handle);
    if (w == nullptr) return kBadHandle;
    if (!w->defined()) return kNotDefined;
    win::moveCursor(*w, std::clamp<int>(row - 1, w->top, w->bottom),
                    std::clamp<int>(col - 1, w->left, w->right));
    return 0;
}

int WinClear(int handle) {
    LocalWindow* w = win::window(handle);
    if (w == nullptr) return kBadHandle;
    if (!w->defined()) return kNotDefined;
    win::clearWindow(*w);
    return 0;
}

int WinSetAttribute(int handle, int attribute) {
    LocalWindow* w = win::window(handle);
    if (w == nullptr) return kBadHandle;
    if (!w->defined()) return kNotDefined;
    w->attribute = static_cast<uint8_t>(attribute);
    return 0;
}

uint8_t MakeAttribute(float fg, float bg) {
    int f = rounded(fg), b = rounded(bg);
    if (f > 15) {
        f -= 16;
        b += 8;
    }
    return static_cast<uint8_t>(b * 16 + f);
}

void SetLocalColor(float fg, float bg) {
    WinSetAttribute(door().activeWindow, MakeAttribute(fg, bg));
}

void LocalWrite(std::string_view text, float lineEnd) {
    if (rounded(lineEnd) == 1 && text.empty()) {
        WinWrite(door().activeWindow, "\r\n");
        return;
    }
    if (rounded(lineEnd) == 1) {
        std::string line(text);
        line += "\r\n";
        WinWrite(door().activeWindow, line);
        return;
    }
    WinWrite(door().activeWindow, text);
}

void LocalWriteTyped(std::string_view text) {
    WinWriteTyped(door().activeWindow, text);
}

void LocalLocate(float row, float col) {
    WinLocate(door().activeWindow, rounded(row), rounded(col));
}

void PadToColumn(float col) {
    int row = 0, current = 0;
    if (WinGetCursor(door().activeWindow, row, current) != 0) return;
    int n = rounded(col) - current;
    if (n > 0) LocalWrite(std::string(static_cast<size_t>(n), ' '), 0);
}

}  // namespace lk
