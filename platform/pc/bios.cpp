#include "platform/pc/bios.h"

#include <algorithm>
#include <cstring>

#include "platform/host/console.h"
#include "platform/pc/machine.h"
#include "platform/pc/video.h"

namespace pc {

namespace {
constexpr uint16_t kEquipmentBase =
    0x4000 | 0x0800 | 0x000C | 0x0001;  // printer, 4 COM, RAM, floppy
constexpr uint16_t kEquipmentColour80 = 0x0020;
constexpr uint16_t kEquipmentMono = 0x0030;

// Blanks a run of cells: a space in the attribute in each, stored eight bytes at a time.
void blankCells(uint8_t* to, std::size_t cells, uint8_t attribute) {
    const uint8_t bytes[8] = {' ', attribute, ' ', attribute, ' ', attribute, ' ', attribute};
    std::size_t c = 0;
    for (; c + 4 <= cells; c += 4) std::memcpy(to + 2 * c, bytes, sizeof bytes);
    for (; c < cells; ++c) {
        to[2 * c] = ' ';
        to[2 * c + 1] = attribute;
    }
}
}  // namespace

Bios::Bios(Machine& machine) : machine_(machine) {}

void Bios::install() {
    Memory& m = machine_.memory();
    Video& v = machine_.video();
    const uint16_t seg = bda::kSegment;
    const uint16_t comBases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    for (int i = 0; i < 4; ++i) m.pokeWord(seg, uint16_t(bda::kComBase + 2 * i), comBases[i]);
    m.pokeWord(seg, bda::kEquipment,
               kEquipmentBase | (v.monochrome() ? kEquipmentMono : kEquipmentColour80));
    m.pokeWord(seg, 0x0013, 640);  // memory size in KB
    m.poke(seg, bda::kKbdFlags, 0);
    m.poke(seg, bda::kVideoMode, v.mode());
    m.pokeWord(seg, bda::kColumns, Video::kColumns);
    m.pokeWord(seg, bda::kPageSize, Video::kPageBytes);
    m.pokeWord(seg, bda::kPageStart, 0);
    for (int p = 0; p < 8; ++p) m.pokeWord(seg, uint16_t(bda::kCursorPos + 2 * p), 0);
    m.pokeWord(seg, bda::kCursorShape, v.monochrome() ? 0x0B0C : 0x0607);
    m.poke(seg, bda::kActivePage, 0);
    m.pokeWord(seg, bda::kCrtBase, v.crtBase());
    m.poke(seg, bda::kRows, machine_.options().adapter == Adapter::Vga ? Video::kRows - 1 : 0);
    v.blankAll();

    Cpu& cpu = machine_.cpu();
    cpu.setVector(0x08, cpu.registerHandler("BIOS timer", [this](Regs& r) { timerTick(r); }));
    cpu.setVector(0x10, cpu.registerHandler("BIOS video", [this](Regs& r) { video(r); }));
    cpu.setVector(0x11, cpu.registerHandler("BIOS equipment", [this](Regs& r) {
        r.ax = machine_.memory().peekWord(bda::kSegment, bda::kEquipment);
    }));
    cpu.setVector(0x12, cpu.registerHandler("BIOS memory size", [this](Regs& r) {
        r.ax = machine_.memory().peekWord(bda::kSegment, 0x0013);
    }));
    cpu.setVector(0x15, cpu.registerHandler("BIOS system", [this](Regs& r) { system(r); }));
    cpu.setVector(0x16, cpu.registerHandler("BIOS keyboard", [this](Regs& r) { keyboard(r); }));
    cpu.setVector(0x1A, cpu.registerHandler("BIOS time", [this](Regs& r) { timeOfDay(r); }));
    // The user tick hook starts as a bare IRET.
    cpu.setVector(0x1C, cpu.registerHandler("BIOS user tick", [](Regs&) {}));
}

bool Bios::pushKey(uint16_t key) {
    if (keys_.size() >= kKeyBufferSize) return false;
    keys_.push_back(key);
    return true;
}

void Bios::setTickCount(uint32_t count, bool passedMidnight) {
    Memory& m = machine_.memory();
    m.pokeWord(bda::kSegment, bda::kTickCount, count & 0xFFFF);
    m.pokeWord(bda::kSegment, bda::kTickCount + 2, uint16_t(count >> 16));
    if (passedMidnight) m.poke(bda::kSegment, bda::kMidnightFlag, 1);
}

uint32_t Bios::tickCount() const {
    const Memory& m = machine_.memory();
    return m.peekWord(bda::kSegment, bda::kTickCount) |
           (uint32_t(m.peekWord(bda::kSegment, bda::kTickCount + 2)) << 16);
}

// IRQ 0: count the tick, roll over at midnight, call the user hook, then end the interrupt.
void Bios::timerTick(Regs&) {
    uint32_t count = tickCount() + 1;
    bool midnight = false;
    if (count >= kTicksPerDay) {
        count = 0;
        midnight = true;
    }
    setTickCount(count, midnight);
    Regs r;
    machine_.cpu().intr(0x1C, r);
    machine_.io().outb(0x20, 0x20);
}

void Bios::timeOfDay(Regs& r) {
    Memory& m = machine_.memory();
    switch (r.ah()) {
        case 0x00: {
            const uint32_t count = tickCount();
            r.cx = uint16_t(count >> 16);
            r.dx = uint16_t(count & 0xFFFF);
            r.setAl(m.peek(bda::kSegment, bda::kMidnightFlag));
            m.poke(bda::kSegment, bda::kMidnightFlag, 0);
            break;
        }
        case 0x01:
            setTickCount((uint32_t(r.cx) << 16) | r.dx, false);
            m.poke(bda::kSegment, bda::kMidnightFlag, 0);
            break;
        default:
            r.setCarry(true);
    }
}

// int 15h: this is an AT-class machine that is not a PS/2; C0h (system configuration) and every
// other service answer "not supported".
void Bios::system(Regs& r) {
    r.setAh(0x86);
    r.setCarry(true);
}

void Bios::keyboard(Regs& r) {
    const uint8_t function = r.ah();
    if (function <= 0x01 || function == 0x10 || function == 0x11) machine_.console().keysWanted();
    switch (function) {
        case 0x00:
        case 0x10:
            // Wait for a key. With a manual clock nothing would ever arrive while we wait, so an
            // empty buffer then answers 0 instead of hanging.
            machine_.poll();
            while (keys_.empty()) {
                machine_.idle();
                machine_.poll();
                if (keys_.empty() && !machine_.clock().isReal()) {
                    r.ax = 0;
                    return;
                }
            }
            r.ax = keys_.front();
            keys_.pop_front();
            break;
        case 0x01:
        case 0x11:
            // A look, not a wait: the keys as the machine's latest poll left them (the check below
            // polls when its count or a millisecond has come round), so a door asking once a line
            // of a display file does not pay for a whole poll each time.
            machine_.checkPending();
            if (keys_.empty()) {
                r.flags |= kZeroFlag;
            } else {
                r.flags &= ~kZeroFlag;
                r.ax = keys_.front();
            }
            break;
        case 0x02:
        case 0x12:
            r.setAl(machine_.memory().peek(bda::kSegment, bda::kKbdFlags));
            break;
        case 0x05:  // put a key into the buffer: AL = 0 done, 1 full
            r.setAl(pushKey(r.cx) ? 0 : 1);
            break;
        default:
            break;
    }
}

uint16_t Bios::pageSegmentOffset(int page) const {
    return uint16_t((page & 3) * Video::kPageBytes);
}

void Bios::scroll(uint8_t lines, bool up, uint8_t attribute, int top, int left, int bottom,
                  int right) {
    bottom = std::min(bottom, Video::kRows - 1);
    right = std::min(right, Video::kColumns - 1);
    if (top > bottom || left > right) return;
    Memory& m = machine_.memory();
    const uint16_t seg = machine_.video().segment();
    const uint16_t base = pageSegmentOffset(m.peek(bda::kSegment, bda::kActivePage));
    const int height = bottom - top + 1;
    const int n = (lines == 0 || lines >= height) ? height : lines;
    // A row of the window is one run of cells in the page (a page never crosses the segment's
    // end), so each row moves or blanks as a block; rows the whole width of the screen follow one
    // another, so the rows that move then move as one block and the new ones blank as one.
    const std::size_t width = std::size_t(right - left + 1);
    auto rowAt = [&](int row) {
        return m.at(seg, uint16_t(base + 2 * (row * Video::kColumns + left)));
    };
    const int kept = height - n;
    if (width == std::size_t(Video::kColumns)) {
        const std::size_t rowBytes = 2 * width;
        if (kept > 0) {
            std::memmove(rowAt(up ? top : top + n), rowAt(up ? top + n : top), rowBytes * kept);
        }
        blankCells(rowAt(up ? top + kept : top), width * n, attribute);
        return;
    }
    for (int i = 0; i < height; ++i) {
        const int row = up ? top + i : bottom - i;
        const int from = up ? row + n : row - n;
        const bool blank = up ? from > bottom : from < top;
        uint8_t* to = rowAt(row);
        if (blank) {
            blankCells(to, width, attribute);
        } else {
            std::memmove(to, rowAt(from), 2 * width);
        }
    }
}

void Bios::teletype(uint8_t ch, int attribute) {
    Memory& m = machine_.memory();
    const int page = m.peek(bda::kSegment, bda::kActivePage) & 3;
    const uint16_t posAddr = uint16_t(bda::kCursorPos + 2 * page);
    const uint16_t pos = m.peekWord(bda::kSegment, posAddr);
    int row = std::min<int>(pos >> 8, Video::kRows - 1);
    int col = std::min<int>(pos & 0xFF, Video::kColumns - 1);
    switch (ch) {
        case 7:
            machine_.console().ringBell();
            return;
        case 8:
            if (col > 0) --col;
            break;
        case 10:
            ++row;
            break;
        case 13:
            col = 0;
            break;
        default: {
            const uint16_t at =
                uint16_t(pageSegmentOffset(page) + 2 * (row * Video::kColumns + col));
            const uint16_t seg = machine_.video().segment();
            m.poke(seg, at, ch);
            if (attribute >= 0) m.poke(seg, uint16_t(at + 1), uint8_t(attribute));
            if (++col >= Video::kColumns) {
                col = 0;
                ++row;
            }
        }
    }
    if (row >= Video::kRows) {
        scroll(1, true, 0x07, 0, 0, Video::kRows - 1, Video::kColumns - 1);
        row = Video::kRows - 1;
    }
    m.pokeWord(bda::kSegment, posAddr, uint16_t((row << 8) | col));
}

void Bios::video(Regs& r) {
    Memory& m = machine_.memory();
    Video& v = machine_.video();
    const uint16_t seg = bda::kSegment;
    switch (r.ah()) {
        case 0x00:  // set mode: the text mode comes back blank
            m.poke(seg, bda::kVideoMode, v.mode());
            scroll(0, true, 0x07, 0, 0, Video::kRows - 1, Video::kColumns - 1);
            m.pokeWord(seg, bda::kCursorPos, 0);
            break;
        case 0x01:  // cursor shape: CH start line, CL end line
            m.pokeWord(seg, bda::kCursorShape, r.cx);
            break;
        case 0x02:  // set cursor: BH page, DH row, DL column
            m.pokeWord(seg, uint16_t(bda::kCursorPos + 2 * (r.bh() & 7)), r.dx);
            break;
        case 0x03:  // get cursor: DX position, CX shape
            r.dx = m.peekWord(seg, uint16_t(bda::kCursorPos + 2 * (r.bh() & 7)));
            r.cx = m.peekWord(seg, bda::kCursorShape);
            break;
        case 0x05:  // active page
            if (r.al() < Video::kPages && !v.monochrome()) {
                m.poke(seg, bda::kActivePage, r.al());
                m.pokeWord(seg, bda::kPageStart, uint16_t(r.al() * Video::kPageBytes));
            }
            break;
        case 0x06:  // scroll up: AL lines (0 blank), BH attribute, CH,CL to DH,DL
        case 0x07:  // scroll down
            scroll(r.al(), r.ah() == 0x06, r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
            break;
        case 0x08: {  // read character and attribute at the cursor of page BH
            const uint16_t pos = m.peekWord(seg, uint16_t(bda::kCursorPos + 2 * (r.bh() & 3)));
            const int row = std::min(pos >> 8, Video::kRows - 1);
            const int col = std::min(pos & 0xFF, Video::kColumns - 1);
            r.ax = m.peekWord(v.segment(), uint16_t(pageSegmentOffset(r.bh()) +
                                                    2 * (row * Video::kColumns + col)));
            break;
        }
        case 0x09:    // write character AL, attribute BL, CX times at the cursor
        case 0x0A: {  // the same keeping the attributes
            const int page = r.bh() & 3;
            const uint16_t pos = m.peekWord(seg, uint16_t(bda::kCursorPos + 2 * page));
            int cell = std::min(pos >> 8, Video::kRows - 1) * Video::kColumns +
                       std::min(pos & 0xFF, Video::kColumns - 1);
            for (int i = 0; i < r.cx && cell < Video::kRows * Video::kColumns; ++i, ++cell) {
                const uint16_t at = uint16_t(pageSegmentOffset(page) + 2 * cell);
                m.poke(v.segment(), at, r.al());
                if (r.ah() == 0x09) m.poke(v.segment(), uint16_t(at + 1), r.bl());
            }
            break;
        }
        case 0x0E:  // teletype
            teletype(r.al());
            break;
        case 0x0F:  // mode: AL mode, AH columns, BH page
            r.setAl(m.peek(seg, bda::kVideoMode));
            r.setAh(uint8_t(m.peekWord(seg, bda::kColumns)));
            r.setBh(m.peek(seg, bda::kActivePage));
            break;
        case 0x12:
            // EGA information, answered by an EGA or VGA only: BH 0 colour, BL 3 (256 KB).
            if (r.bl() == 0x10 && machine_.options().adapter == Adapter::Vga) {
                r.setBh(0);
                r.setBl(3);
                r.cx = 0x0009;
            }
            break;
        case 0x1A:  // display combination: a VGA with a colour display
            if (r.al() == 0 && machine_.options().adapter == Adapter::Vga) {
                r.setAl(0x1A);
                r.bx = 0x0008;
            }
            break;
        default:
            break;
    }
}

}  // namespace pc
