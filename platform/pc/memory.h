#pragma once
// The first megabyte of the PC's address space, flat: the vector table area, the BIOS data area
// at 0040:0000 and the text buffers at B000:0000 and B800:0000 all live here.
#include <cstdint>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/zeroed_array.h"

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

// Ticks of the BIOS clock in a day: 1193182 / 65536 Hz, 1573040 ticks to midnight (0x1800B0).
constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

}  // namespace pc
