/*
 * Works out timer ticks, counter readings and speaker tones from the machine clock whenever a call
 * comes in; nothing counts between calls. start() sets lastTick_ to the present, and
 * raiseDueTick() then moves it towards the clock's tick number, raising at most one IRQ 0 per
 * call. Port writes set the reload values: channel 0's changes only what its counter reads, not
 * the tick rate, while channel 2's and port 61h together decide the tone list.
 */
#include "platform/pc/pit.h"

#include "platform/host/console.h"
#include "platform/pc/bios.h"
#include "platform/pc/machine.h"
#include "platform/pc/pic8259.h"

namespace pc {

namespace {
constexpr int64_t kMsPerDay = 86'400'000;
constexpr size_t kToneHistory = 256;
}  // namespace

Pit::Pit(Machine& machine) : machine_(machine) {}

void Pit::attach(IoBus& bus) {
    bus.claim(0x40, 0x43, this);
    bus.claim(0x61, 0x61, this);
}

int64_t Pit::absoluteTick(int64_t ms) {
    int64_t day = ms / kMsPerDay;
    int64_t inDay = ms % kMsPerDay;
    // Division truncates towards zero, so times before 1970 are moved to the previous day: -1 ms
    // becomes day -1, ms 86399999, and gives tick -1.
    if (inDay < 0) {
        inDay += kMsPerDay;
        --day;
    }
    return day * kTicksPerDay + inDay * kTicksPerDay / kMsPerDay;
}

// Rounds up where absoluteTick rounds down: tick 1 falls at 54.9 ms, so this gives 55, while 54 ms
// still counts as tick 0.
int64_t Pit::msOfTick(int64_t tick) {
    int64_t day = tick / kTicksPerDay;
    int64_t inDay = tick % kTicksPerDay;
    if (inDay < 0) {
        inDay += kTicksPerDay;
        --day;
    }
    // The first millisecond at which absoluteTick reaches this tick.
    return day * kMsPerDay + (inDay * kMsPerDay + kTicksPerDay - 1) / kTicksPerDay;
}

void Pit::start() {
    lastTick_ = absoluteTick(machine_.clock().nowMs());
    machine_.bios().setTickCount(uint32_t(lastTick_ % kTicksPerDay), false);
}

// After a jump of 1000 ticks, lastTick_ skips 818 and the remaining 182 are raised one per call.
bool Pit::raiseDueTick() {
    const int64_t now = absoluteTick(machine_.clock().nowMs());
    if (now < lastTick_ || now - lastTick_ > kMaxCatchUpTicks) {
        // The clock was set back, or jumped far ahead: the count follows the time of day.
        const int64_t target = now < lastTick_ ? now : now - kMaxCatchUpTicks;
        const bool passedMidnight = target / kTicksPerDay > lastTick_ / kTicksPerDay;
        lastTick_ = target;
        machine_.bios().setTickCount(uint32_t(lastTick_ % kTicksPerDay), passedMidnight);
    }
    if (now == lastTick_) return false;
    Pic8259Pair& pic = machine_.pic();
    // IRR holds one bit per line, so a second edge now would merge with the first. lastTick_ stays
    // put and the tick remains due for a later call.
    if (pic.requested(0) || pic.inService(0)) return false;
    ++lastTick_;
    ++raised_;
    pic.pulse(0);
    return true;
}

int64_t Pit::msUntilNextTick() {
    const int64_t due = msOfTick(lastTick_ + 1) - machine_.clock().nowMs();
    return due < 0 ? 0 : due;
}

uint16_t Pit::channelCount(int channel) {
    const Channel& c = channels_[channel];
    const uint32_t reload = c.reload ? c.reload : 0x10000;
    const int64_t inputTicks = machine_.clock().nowMs() * 1193;  // close enough for a reading
    // Counts down from reload; with reload 0 at 100 ms, 119300 % 65536 = 53764, which reads as
    // 11772.
    return uint16_t(reload - uint32_t(inputTicks % reload));
}

uint8_t Pit::read(uint16_t port) {
    if (port == 0x61) {
        // Bit 4 toggles with the memory refresh, bit 5 follows channel 2's output.
        ++port61Reads_;
        // Both bits come from the read counter, so polling loops see them change: bit 4 flips on
        // every read, bit 5 on every second one.
        return uint8_t((port61_ & 0x0F) | ((port61Reads_ & 1) << 4) | ((port61Reads_ & 2) << 4));
    }
    const int ch = port - 0x40;
    if (ch < 0 || ch > 2) return 0xFF;
    Channel& c = channels_[ch];
    const uint16_t value = c.latched ? c.latch : channelCount(ch);
    uint8_t out;
    if (c.access == 1) {
        out = value & 0xFF;
    } else if (c.access == 2) {
        out = value >> 8;
    } else {
        out = c.readHighNext ? (value >> 8) : (value & 0xFF);
        // The latch is held until the high byte is read, so both halves come from one count.
        if (c.readHighNext) c.latched = false;
        c.readHighNext = !c.readHighNext;
        return out;
    }
    c.latched = false;
    return out;
}

void Pit::write(uint16_t port, uint8_t value) {
    if (port == 0x61) {
        port61_ = value;
        updateSpeaker();
        return;
    }
    if (port == 0x43) {
        const int ch = value >> 6;
        if (ch == 3) return;  // read-back command: not needed here
        Channel& c = channels_[ch];
        const uint8_t access = (value >> 4) & 3;
        if (access == 0) {  // counter latch
            c.latch = channelCount(ch);
            c.latched = true;
            c.readHighNext = false;
            return;
        }
        c.access = access;
        c.highNext = false;
        c.readHighNext = false;
        return;
    }
    const int ch = port - 0x40;
    Channel& c = channels_[ch];
    if (c.access == 1) {
        c.reload = value;
    } else if (c.access == 2) {
        c.reload = uint16_t(value << 8);
    } else if (!c.highNext) {
        c.reload = (c.reload & 0xFF00) | value;
        c.highNext = true;
        return;  // the count takes effect with its high byte
    } else {
        c.reload = uint16_t((c.reload & 0x00FF) | (value << 8));
        c.highNext = false;
    }
    // A low byte awaiting its high byte returned above, so a half-written divisor starts no tone
    // here.
    if (ch == 2) updateSpeaker();
}

void Pit::updateSpeaker() {
    const bool on = (port61_ & 0x03) == 0x03;
    const uint32_t divisor = channels_[2].reload ? channels_[2].reload : 0x10000;
    const double hertz = kInputHz / divisor;
    const int64_t now = machine_.clock().nowMs();
    // A new pitch closes the current tone and the block below opens the next at the same
    // millisecond; rewriting the same divisor leaves it sounding.
    if (speakerOn_ && (!on || tones_.empty() || tones_.back().hertz != hertz)) {
        if (!tones_.empty() && tones_.back().durationMs < 0)
            tones_.back().durationMs = now - tones_.back().startMs;
        speakerOn_ = false;
    }
    if (on && !speakerOn_) {
        speakerOn_ = true;
        tones_.push_back(Tone{hertz, now, -1});
        if (tones_.size() > kToneHistory) tones_.pop_front();
        machine_.console().speakerSounded();
    }
}

}  // namespace pc
