#pragma once
// Paints an 80x25 PC text page onto an ANSI terminal by difference: only cells that changed since
// the last paint are sent, each as a cursor position, a colour and the cell's CP437 glyph in
// UTF-8. Nothing of the page's bytes is ever sent as it is, so no byte a caller or a file put on
// the screen can act as a control sequence on the sysop's terminal.
#include <array>
#include <cstdint>
#include <string>

namespace pc {

struct CursorState {
    int row = 0, col = 0;
    bool visible = true;
    bool underline = false;  // a thin cursor (the start line low in the cell), else a block
    friend bool operator==(const CursorState&, const CursorState&) = default;
};

class ScreenPainter {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    // monochrome: attributes are read as an MDA reads them (underline, reverse, intense).
    // cursorShapes: the terminal understands DECSCUSR (the Linux console does not).
    explicit ScreenPainter(bool monochrome = false, bool cursorShapes = true)
        : monochrome_(monochrome), cursorShapes_(cursorShapes) {}

    // The bytes that bring the terminal from what it shows to this page and cursor. The first
    // paint (and the first after invalidate) clears the terminal and sends every cell.
    std::string paint(const uint8_t* cells, const CursorState& cursor);
    // Forget what the terminal shows: the next paint redraws all.
    void invalidate() { valid_ = false; }
    // The terminal's size: on a smaller one only the top-left part is painted, so nothing wraps
    // or scrolls. 0 leaves the full 80x25.
    void setTerminalSize(int rows, int columns);

    // What gives the terminal back: colours reset, the cursor visible in its usual shape and
    // placed on the line below the screen, so the last screen stays standing above the prompt.
    std::string release() const;

    // The SGR sequence of a PC attribute.
    std::string sgr(uint8_t attribute) const;

  private:
    bool monochrome_;
    bool cursorShapes_;
    bool valid_ = false;
    int visibleRows_ = kRows;
    int visibleColumns_ = kColumns;
    std::array<uint16_t, kColumns * kRows> shown_{};
    CursorState cursor_;
    bool shapeSent_ = false;
};

}  // namespace pc
