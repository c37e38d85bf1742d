#include "platform/pc/video.h"

#include "platform/pc/machine.h"

namespace pc {

Video::Video(Machine& machine, Adapter adapter) : machine_(machine), adapter_(adapter) {}

void Video::attach(IoBus& bus) {
    const uint16_t base = crtBase();
    bus.claim(base, base + 1, this);      // CRTC index and data
    bus.claim(base + 6, base + 6, this);  // status: 3DAh or 3BAh
}

bool Video::monochrome() const {
    return adapter_ == Adapter::Monochrome;
}
uint16_t Video::segment() const {
    return monochrome() ? 0xB000 : 0xB800;
}
uint16_t Video::crtBase() const {
    return monochrome() ? 0x3B4 : 0x3D4;
}
uint8_t Video::mode() const {
    return monochrome() ? 7 : 3;
}

uint8_t* Video::page(int n) {
    return machine_.memory().at(segment(), uint16_t((n & (kPages - 1)) * kPageBytes));
}

const uint8_t* Video::page(int n) const {
    return static_cast<const Memory&>(machine_.memory())
        .at(segment(), uint16_t((n & (kPages - 1)) * kPageBytes));
}

void Video::blankAll() {
    for (int p = 0; p < kPages; ++p) {
        uint8_t* cells = page(p);
        for (int i = 0; i < kPageBytes; i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 0x07;
        }
    }
}

Video::Cursor Video::cursor(int page) const {
    const Memory& m = machine_.memory();
    const uint16_t pos = m.peekWord(bda::kSegment, uint16_t(bda::kCursorPos + 2 * (page & 7)));
    const uint16_t shape = m.peekWord(bda::kSegment, bda::kCursorShape);
    Cursor c;
    c.row = pos >> 8;
    c.col = pos & 0xFF;
    c.startLine = (shape >> 8) & 0x1F;
    c.endLine = shape & 0x1F;
    // Bit 5 of the start line (as in CX = 2000h) switches the cursor off.
    c.visible = !((shape >> 8) & 0x20);
    return c;
}

uint8_t Video::read(uint16_t port) {
    const uint16_t base = crtBase();
    if (port == base) return crtcIndex_;
    if (port == base + 1) return crtc_[crtcIndex_ & 31];
    // Status: display enable (bit 0) and vertical retrace (bit 3) come and go with every read,
    // so "wait while set, then until set" finishes in a few reads.
    ++statusReads_;
    return (statusReads_ & 1) ? 0x09 : 0x00;
}

void Video::write(uint16_t port, uint8_t value) {
    const uint16_t base = crtBase();
    if (port == base)
        crtcIndex_ = value;
    else if (port == base + 1)
        crtc_[crtcIndex_ & 31] = value;
}

}  // namespace pc
