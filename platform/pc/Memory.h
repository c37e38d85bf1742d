#pragma once
// The first megabyte of the PC's address space, flat: the vector table area, the BIOS data area
// at 0040:0000 and the text buffers at B000:0000 and B800:0000 all live here.
#include <cstdint>

#include "platform/pc/ZeroedArray.h"

namespace pc {

class Memory {
  public:
    Memory() : bytes_(1u << 20) {}
    static uint32_t linear(uint16_t seg, uint16_t off) {
        return ((uint32_t(seg) << 4) + off) & 0xFFFFF;
    }
    uint8_t peek(uint16_t seg, uint16_t off) const { return bytes_[linear(seg, off)]; }
    void poke(uint16_t seg, uint16_t off, uint8_t v) { bytes_[linear(seg, off)] = v; }
    uint16_t peekWord(uint16_t seg, uint16_t off) const {
        return peek(seg, off) | (uint16_t(peek(seg, off + 1)) << 8);
    }
    void pokeWord(uint16_t seg, uint16_t off, uint16_t v) {
        poke(seg, off, v & 0xFF);
        poke(seg, off + 1, v >> 8);
    }
    uint8_t* at(uint16_t seg, uint16_t off) { return &bytes_[linear(seg, off)]; }
    const uint8_t* at(uint16_t seg, uint16_t off) const { return &bytes_[linear(seg, off)]; }

  private:
    ZeroedArray<uint8_t> bytes_;
};

// BIOS data area offsets (segment 0040h).
namespace bda {
constexpr uint16_t kSegment = 0x0040;
constexpr uint16_t kComBase = 0x0000;    // four words: COM1..COM4 base addresses
constexpr uint16_t kEquipment = 0x0010;  // equipment word
constexpr uint16_t kKbdFlags = 0x0017;
constexpr uint16_t kVideoMode = 0x0049;
constexpr uint16_t kColumns = 0x004A;      // word
constexpr uint16_t kPageSize = 0x004C;     // word
constexpr uint16_t kPageStart = 0x004E;    // word
constexpr uint16_t kCursorPos = 0x0050;    // eight words: column low byte, row high byte, 0-based
constexpr uint16_t kCursorShape = 0x0060;  // word: end line low byte, start line high byte
constexpr uint16_t kActivePage = 0x0062;
constexpr uint16_t kCrtBase = 0x0063;    // word: 3D4h colour, 3B4h monochrome
constexpr uint16_t kTickCount = 0x006C;  // dword
constexpr uint16_t kMidnightFlag = 0x0070;
constexpr uint16_t kRows = 0x0084;  // rows - 1 (EGA and later)
}  // namespace bda

// Ticks of the BIOS clock in a day: 1193182 / 65536 Hz, 1573040 ticks to midnight (0x1800B0).
constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

}  // namespace pc
