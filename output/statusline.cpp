// The sysop's status line: rows 24 and 25, redrawn whole, the door window's cursor kept.
#include "output/statusline.h"

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "door/doorstate.h"
#include "output/localwindow.h"
#include "output/videobios.h"
#include "output/windowcore.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/pc.h"

namespace lk {
namespace {

constexpr float kBlack = 0, kBlue = 1, kRed = 4, kGrey = 7, kYellow = 14;
constexpr int kTitleWidth = 48;

void grey() {
    SetLocalColor(kBlack, kGrey);
}

std::string wholeNumber(float v) {
    return pc::numberText(v);
}

std::string nodeBlock(const DoorState& d) {
    if (d.networkMode != 1) return "  ";
    std::string node = wholeNumber(d.nodeNumber);
    if (node.size() == 1) node += " ";
    return node;
}

std::string switches(const DoorState& d) {
    std::string s = "(";
    if (d.printerOn == -1) s += "P";
    if (d.pageBell == -1) s += "B";
    if (d.callerAlarm == -1) s += "A";
    return s + ")";
}

// The mode's name picked as a literal, not assigned into a string: GCC 12 at -O3 sees the short
// assignment's copy as reading an uninitialised buffer.
std::string terminalMode(const DoorState& d) {
    const char* mode = "";
    if (d.graphicsMode == 2) mode = "AVT";
    if (d.graphicsMode == 1) mode = "GR";
    if (d.graphicsMode == 0) mode = "NGR";
    return std::string("(") + mode + ")";
}

// "hh:mm" of DOS's time of day: one call, as it is read for every line a display file shows.
std::string clockText() {
    pc::Regs r;
    r.ax = 0x2C00;
    pc::intr(0x21, r);
    const int hour = r.ch() % 100, minute = r.cl() % 100;
    return {char('0' + hour / 10), char('0' + hour % 10), ':', char('0' + minute / 10),
            char('0' + minute % 10)};
}

void drawConnectionRow(const DoorState& d) {
    LocalLocate(24, 1);
    if (d.networkMode == 1) {
        SetLocalColor(kYellow, kRed);
    } else {
        grey();
    }
    LocalWrite(nodeBlock(d), 0);
    LocalLocate(24, 3);
    grey();
    const std::string speed = d.portSpeed == 1 ? "Local" : std::to_string(d.portSpeed);
    LocalWrite(" (" + speed + ") ", 0);
    // The name is the caller's own choice on the BBS: shown as characters, never acted on.
    LocalWriteTyped(d.userName);
    PadToColumn(40);
    LocalWrite(switches(d), 0);
    PadToColumn(46);
    LocalWrite(terminalMode(d), 0);
    PadToColumn(62);
    const std::string minutes = wholeNumber(d.minutesLeft);
    LocalWrite("Timeleft : " + (d.minutesLeft < 0 ? minutes : " " + minutes), 0);
    PadToColumn(80);
}

void drawProgramRow(const DoorState& d) {
    LocalLocate(25, 1);
    SetLocalColor(kBlue, kGrey);
    LocalWrite(" Lantern Kit 4.0C", 0);
    grey();
    const std::string title = d.programTitle + " " + d.programVersion;
    const size_t indent = title.size() > kTitleWidth ? 0 : (kTitleWidth - title.size()) / 2;
    LocalWrite(std::string(indent, ' ') + title, 0);
    PadToColumn(68);
    LocalWrite(d.entryTime, 0);
    PadToColumn(73);
    std::string flags;
    if (d.exitToDos == -1) flags += "X";
    if (d.sysopNext == -1) flags += "N";
    if (flags.empty()) {
        LocalWrite(" ", 0);
    } else {
        SetLocalColor(kGrey + 16, kBlack);  // blinking light grey on black
        LocalWrite(flags, 0);
        grey();
    }
    LocalWrite(clockText(), 0);
    PadToColumn(80);
}

// Everything a drawing of the status line shows, as references into the door's state and the
// clock's text: compared with the last drawing's copy in place, copied only when it is drawn.
auto inputsOf(const DoorState& d, const std::string& clock) {
    return std::tie(d.networkMode, d.nodeNumber, d.printerOn, d.pageBell, d.callerAlarm,
                    d.graphicsMode, d.minutesLeft, d.exitToDos, d.sysopNext, d.defaultForeground,
                    d.currentBackground, d.activeWindow, d.portSpeed, d.userName, d.programTitle,
                    d.programVersion, d.entryTime, clock);
}

template <typename... T>
std::tuple<std::remove_cvref_t<T>...> copyOf(const std::tuple<T&...>&);
using Inputs = decltype(copyOf(inputsOf(std::declval<const DoorState&>(), std::string())));

// The last drawing: what it showed and what it left behind (the status window's cells, cursor
// and colour). A drawing with the same inputs over the same window would change nothing.
struct Drawing {
    bool made = false;
    Inputs inputs;
    std::string cells;
    int row = 0, col = 0;
    uint8_t attribute = 0;
};

Drawing& lastDrawing() {
    static Drawing d;
    return d;
}

// The status window's cells from its first to its last, null when it is not there.
std::string_view windowCells(const win::LocalWindow* w) {
    if (w == nullptr || !w->defined()) return {};
    const uint8_t* first = win::cellAt(*w, win::addressOf(*w, w->top, w->left));
    const uint8_t* last = win::cellAt(*w, win::addressOf(*w, w->bottom, w->right));
    return {reinterpret_cast<const char*>(first), size_t(last - first) + 2};
}

bool windowAsLeft(const Drawing& last) {
    const win::LocalWindow* w = win::window(2);
    const std::string_view cells = windowCells(w);
    return !cells.empty() && cells == last.cells && w->cursorRow == last.row &&
           w->cursorCol == last.col && w->attribute == last.attribute;
}

void rememberWindow(Drawing& last) {
    const win::LocalWindow* w = win::window(2);
    last.cells = windowCells(w);
    if (w == nullptr) return;
    last.row = w->cursorRow;
    last.col = w->cursorCol;
    last.attribute = w->attribute;
}

}  // namespace

void DrawStatusLine() {
    DoorState& d = door();
    int row = 1, col = 1;
    WinGetCursor(d.activeWindow, row, col);
    // Once a line for a display file: drawn again only when something it shows, or its cells,
    // changed since the last drawing.
    Drawing& last = lastDrawing();
    const std::string clock = clockText();
    if (last.made && inputsOf(d, clock) == last.inputs && windowAsLeft(last)) {
        d.activeWindow = 1;
        WinLocate(1, row, col);
        return;
    }
    last.inputs = inputsOf(d, clock);
    const uint16_t shape = video::hideHardwareCursor();
    d.activeWindow = 2;
    drawConnectionRow(d);
    drawProgramRow(d);
    video::showHardwareCursor(shape);
    SetLocalColor(d.defaultForeground, d.currentBackground);
    d.activeWindow = 1;
    LocalLocate(static_cast<float>(row), static_cast<float>(col));
    rememberWindow(last);
    last.made = true;
}

}  // namespace lk
