// BIOS video calls, the CGA retrace wait and the speaker, for the local windows.
#include "output/videobios.h"

#include "platform/runtime/pc.h"

namespace lk::video {
namespace {

constexpr uint8_t kVideoInt = 0x10;
// A status port that never changes (no CGA behind it after all) must not hang the door: each
// half of the retrace wait gives up after this many reads.
constexpr int kRetraceReadLimit = 4096;

// Delay loops of the bell, counted as the original timing loops were.
void delayLoop(uint32_t iterations) {
    volatile uint32_t i = 0;
    while (i < iterations) i = i + 1;
}

void tone(uint8_t divisorHigh) {
    pc::outp(0x43, 0xB6);  // channel 2, low then high byte, mode 3 (square wave)
    pc::outp(0x42, 0x00);
    pc::outp(0x42, divisorHigh);
    uint8_t gate = pc::inp(0x61);
    pc::outp(0x61, gate | 0x03);  // timer gate and speaker data on
    delayLoop(21521);
    pc::outp(0x61, gate);
}

uint16_t standardCursorShape() {
    bool mono = (pc::peekWord(pc::bda::kSegment, pc::bda::kEquipment) & 0x30) == 0x30;
    return mono ? 0x0B0C : 0x0607;
}

}  // namespace

void setHardwareCursor(uint8_t page, uint8_t row, uint8_t col) {
    // The BIOS keeps each page's cursor in its data area: a move to where it already stands
    // changes nothing, and a window moves it after every write, so that one is not asked for.
    const uint8_t* at = pc::memoryAt(pc::bda::kSegment,
                                     static_cast<uint16_t>(pc::bda::kCursorPos + 2 * (page & 7)));
    if (at[0] == col && at[1] == row) return;
    pc::Regs r;
    r.setAh(0x02);
    r.setBh(page);
    r.setDh(row);
    r.setDl(col);
    pc::intr(kVideoInt, r);
}

void scrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right) {
    pc::Regs r;
    r.setAh(0x06);
    r.setAl(lines);
    r.setBh(attribute);
    r.setCh(top);
    r.setCl(left);
    r.setDh(bottom);
    r.setDl(right);
    pc::intr(kVideoInt, r);
}

bool egaPresent() {
    pc::Regs r;
    r.setAh(0x12);
    r.setBl(0x10);
    pc::intr(kVideoInt, r);
    return r.bl() != 0x10;
}

uint16_t hideHardwareCursor() {
    uint16_t shape = pc::peekWord(pc::bda::kSegment, pc::bda::kCursorShape);
    pc::Regs r;
    r.setAh(0x01);
    r.cx = 0x2000;  // start line with bit 5 set: no cursor
    pc::intr(kVideoInt, r);
    return shape;
}

void showHardwareCursor() {
    showHardwareCursor(pc::peekWord(pc::bda::kSegment, pc::bda::kCursorShape));
}

void showHardwareCursor(uint16_t shape) {
    if (shape == 0 || (shape & 0x2000) != 0) shape = standardCursorShape();
    pc::Regs r;
    r.setAh(0x01);
    r.cx = shape;
    pc::intr(kVideoInt, r);
}

uint16_t waitForRetrace(uint16_t port) {
    for (int i = 0; i < kRetraceReadLimit && (pc::inp(port) & 0x01) != 0; ++i) {
    }
    uint16_t flags = pc::saveFlags();
    pc::disableInterrupts();
    for (int i = 0; i < kRetraceReadLimit && (pc::inp(port) & 0x01) == 0; ++i) {
    }
    return flags;
}

void twoToneBell() {
    tone(0x0F);  // divisor 0F00h: about 311 Hz
    delayLoop(2 * 65536);
    tone(0x28);  // divisor 2800h: about 117 Hz
}

}  // namespace lk::video
