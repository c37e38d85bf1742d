// The sysop's status line: rows 24 and 25, redrawn whole, the door window's cursor kept.
#include "output/statusline.h"

#include <cstring>
#include <string>
#include <utility>

#include "door/doorstate.h"
#include "output/localwindow.h"
#include "output/videobios.h"
#include "output/windowcore.h"
#include "platform/NumberText.h"
#include "platform/pc.h"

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

// Everything a drawing of the status line depends on, and what it leaves behind: a drawing with
// the same inputs over the same cells, window cursor and colour would change nothing.
struct Drawing {
    std::string inputs;
    std::string cells;
    int row = 0, col = 0;
    uint8_t attribute = 0;
    bool operator==(const Drawing&) const = default;
};

template <typename... Numbers>
void addNumbers(std::string& key, Numbers... v) {
    auto add = [&key](auto n) {
        char bytes[sizeof n];
        std::memcpy(bytes, &n, sizeof n);
        key.append(bytes, sizeof n);
    };
    (add(v), ...);
}

void addText(std::string& key, const std::string& text) {
    key += text;
    key += '\0';
}

// The status window as it stands: its cells, cursor and colour. Empty cells when it is not there.
void lookAtWindow(Drawing& now) {
    now.cells.clear();
    const win::LocalWindow* w = win::window(2);
    if (w == nullptr || !w->defined()) return;
    const uint8_t* first = win::cellAt(*w, win::addressOf(*w, w->top, w->left));
    const uint8_t* last = win::cellAt(*w, win::addressOf(*w, w->bottom, w->right));
    now.cells.assign(reinterpret_cast<const char*>(first), size_t(last - first) + 2);
    now.row = w->cursorRow;
    now.col = w->cursorCol;
    now.attribute = w->attribute;
}

// The last drawing and the one being looked at now, kept so their buffers are reused line after
// line.
struct Drawings {
    Drawing last, now;
};
Drawings& drawings() {
    static Drawings d;
    return d;
}

}  // namespace

void DrawStatusLine() {
    DoorState& d = door();
    int row = 1, col = 1;
    WinGetCursor(d.activeWindow, row, col);
    // Once a line for a display file: drawn again only when something it shows, or its cells,
    // changed since the last drawing.
    Drawings& drawn = drawings();
    Drawing& now = drawn.now;
    std::string& key = now.inputs;
    key.clear();
    addNumbers(key, d.networkMode, d.nodeNumber, d.printerOn, d.pageBell, d.callerAlarm,
               d.graphicsMode, d.minutesLeft, d.exitToDos, d.sysopNext, d.defaultForeground,
               d.currentBackground, d.activeWindow, d.portSpeed);
    for (const std::string* t : {&d.userName, &d.programTitle, &d.programVersion, &d.entryTime})
        addText(key, *t);
    addText(key, clockText());
    lookAtWindow(now);
    if (now == drawn.last && !now.cells.empty()) {
        d.activeWindow = 1;
        LocalLocate(static_cast<float>(row), static_cast<float>(col));
        return;
    }
    const uint16_t shape = video::hideHardwareCursor();
    d.activeWindow = 2;
    drawConnectionRow(d);
    drawProgramRow(d);
    video::showHardwareCursor(shape);
    SetLocalColor(d.defaultForeground, d.currentBackground);
    d.activeWindow = 1;
    LocalLocate(static_cast<float>(row), static_cast<float>(col));
    lookAtWindow(now);
    std::swap(drawn.last, drawn.now);
}

}  // namespace lk
