#pragma once
// The ROM BIOS: the data area at 0040:0000 as the power-on self test leaves it, the timer tick
// (int 08h, chaining to int 1Ch), video services (int 10h), the equipment and memory calls
// (11h, 12h), system services (15h), the keyboard (16h) and the time of day (1Ah).
#include <cstdint>
#include <deque>

#include "platform/pc/cpu.h"

namespace pc {

class Machine;

class Bios {
  public:
    // The keyboard buffer holds what a PC's 16-word ring holds.
    static constexpr size_t kKeyBufferSize = 15;

    explicit Bios(Machine& machine);
    // Fills the data area and the text buffer, and points the vectors at the BIOS routines.
    void install();

    // The keyboard buffer: scan code << 8 | ASCII. False when the buffer is full (the key is lost,
    // as a PC beeps and drops it).
    bool pushKey(uint16_t key);
    size_t keyRoom() const { return kKeyBufferSize - keys_.size(); }
    bool keyWaiting() const { return !keys_.empty(); }

    // The timer's count at 0040:006C (and the midnight flag at 0040:0070 when a day was passed).
    void setTickCount(uint32_t count, bool passedMidnight);
    uint32_t tickCount() const;

    // Teletype output as int 10h 0Eh does it: a character lands in the cell's own attribute, or in
    // the one given (the fatal report's light red).
    void teletype(uint8_t ch, int attribute = -1);

  private:
    void timerTick(Regs& r);
    void video(Regs& r);
    void keyboard(Regs& r);
    void system(Regs& r);
    void timeOfDay(Regs& r);
    void scroll(uint8_t lines, bool up, uint8_t attribute, int top, int left, int bottom,
                int right);
    uint16_t pageSegmentOffset(int page) const;

    Machine& machine_;
    std::deque<uint16_t> keys_;
};

}  // namespace pc
