#pragma once
// The 8253/8254 interval timer and the speaker gate at port 61h. Channel 0 gives the BIOS tick
// at 1193182/65536 Hz, worked out from the machine's clock: each tick that has come due raises
// IRQ 0 once the previous one was taken. Channel 2, gated through port 61h, is the speaker;
// what it plays is kept for tests and rings the console's bell.
#include <cstdint>
#include <deque>

#include "platform/pc/io_bus.h"

namespace pc {

class Machine;

struct Tone {
    double hertz = 0;
    int64_t startMs = 0;      // machine clock
    int64_t durationMs = -1;  // -1 while it still sounds
};

class Pit : public IoDevice {
  public:
    // Ticks delivered at most in one catch-up after the clock jumped ahead (ten seconds' worth);
    // beyond that the tick count is set straight to the time of day.
    static constexpr int64_t kMaxCatchUpTicks = 182;
    static constexpr double kInputHz = 1193182.0;

    explicit Pit(Machine& machine);
    void attach(IoBus& bus);

    // The tick count at 0040:006C starts as the time of day.
    void start();
    // Raises IRQ 0 for the next due tick when IRQ 0 is neither requested nor in service.
    // True when it did.
    bool raiseDueTick();
    // Milliseconds until the next tick is due (0 when one is due already).
    int64_t msUntilNextTick();
    // Ticks raised so far in this run.
    uint64_t ticksRaised() const { return raised_; }

    bool speakerOn() const { return speakerOn_; }
    // Everything the speaker played (the latest 256 tones), oldest first.
    const std::deque<Tone>& tones() const { return tones_; }

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

    // Ticks since 1970 at the clock's time (a day holds exactly 1573040).
    static int64_t absoluteTick(int64_t ms);
    static int64_t msOfTick(int64_t tick);

  private:
    struct Channel {
        uint16_t reload = 0;
        uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
        bool highNext = false;
        uint16_t latch = 0;
        bool latched = false;
        bool readHighNext = false;
    };
    void updateSpeaker();
    uint16_t channelCount(int channel);

    Machine& machine_;
    Channel channels_[3];
    int64_t lastTick_ = 0;  // absolute number of the latest tick raised (or the start)
    uint64_t raised_ = 0;
    uint8_t port61_ = 0;
    uint8_t port61Reads_ = 0;
    bool speakerOn_ = false;
    std::deque<Tone> tones_;
};

}  // namespace pc
