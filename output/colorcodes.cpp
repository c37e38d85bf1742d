// Colour numbers to ANSI: the select-graphic-rendition string and the current colour pair.
#include <cmath>
#include <string>

#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "output/localwindow.h"

namespace lk {
namespace {

// PC colour order to ANSI colour order; values outside 0..7 pass through.
int ansiColour(int c) {
    static constexpr int kTable[8] = {30, 34, 32, 36, 31, 35, 33, 37};
    return (c >= 0 && c <= 7) ? kTable[c] : c;
}

}  // namespace

std::string AnsiColorString(float fg, float bg) {
    int f = static_cast<int>(std::lround(fg));
    int b = static_cast<int>(std::lround(bg));
    int bold = 0;
    if (f > 7) {
        bold = 1;
        f -= 8;
    }
    // A background of 8 to 15 is the blink bit over background - 8 on the local screen; the
    // caller gets the same: the background colour and blink, never a stray parameter.
    bool blink = false;
    if (b >= 8 && b <= 15) {
        blink = true;
        b -= 8;
    }
    std::string seq = "\x1b[" + std::to_string(bold) + ";" + std::to_string(ansiColour(f)) + ";" +
                      std::to_string(ansiColour(b) + 10);
    if (blink) seq += ";5";
    seq += "m";
    return seq;
}

void ColorSequence(std::string& seq, float fg, float bg) {
    if (fg == KeepColor) return;
    DoorState& d = door();
    seq = AnsiColorString(fg, bg);
    SetLocalColor(fg, bg);
    if (d.graphicsMode == 0) seq.clear();
    d.currentForeground = fg;
    d.currentBackground = bg;
}

}  // namespace lk
