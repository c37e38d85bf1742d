#pragma once
// The 16-bit I/O port space. Devices claim ranges; an unclaimed port reads FFh and ignores writes.
#include <cstdint>
#include <vector>

#include "platform/ZeroedArray.h"

namespace pc {

class IoDevice {
  public:
    virtual ~IoDevice() = default;
    virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
};

// What the access check looks at. attention: a flag that, while set, asks for the check after an
// access too (the interrupt controller's "request pending"). countdown: the check's own count of
// accesses until it looks at the clock and the lines (it counts itself down when called, and is
// called when the count is 1 or less). signal: the host's "a signal came" flag.
struct AccessCheckFlags {
    const bool* attention = nullptr;
    int* countdown = nullptr;
    const volatile int* signal = nullptr;
};

class IoBus {
  public:
    using AccessCheck = void (*)(void* context);

    IoBus();
    IoBus(const IoBus&) = delete;  // the flags may point into it
    IoBus& operator=(const IoBus&) = delete;
    void claim(uint16_t first, uint16_t last, IoDevice* device);
    // Frees the ports of a range (only those still held by the device, when one is given).
    void release(uint16_t first, uint16_t last, IoDevice* device = nullptr);
    IoDevice* deviceAt(uint16_t port) const { return map_[port]; }
    // A device may show a register whose read has, for now, no effect but its value: the access
    // then reads the byte it shows without calling the device. Null withdraws it; claim and
    // release withdraw it too.
    void showPlainRead(uint16_t port, const uint8_t* value) { plain_[port] = value; }
    // The entry itself, for a device that shows and withdraws a register often.
    const uint8_t*& plainReadAt(uint16_t port) { return plain_[port]; }

    // Each access first lets pending interrupts in (the machine's check), as the CPU would between
    // instructions; a request the access itself raised (an EOI that uncovers the next, a register
    // write that raises a line) is taken right after it. The check is called only when it has
    // something to do: its countdown runs out, a request is pending or a host signal came; the
    // rest of the time the access only counts down, here.
    uint8_t inb(uint16_t port) {
        checkBefore();
        uint8_t value;
        if (const uint8_t* shown = plain_[port])
            value = *shown;
        else if (IoDevice* d = map_[port])
            value = d->read(port);
        else
            value = 0xFF;
        if (*attention_) check_(checkContext_);
        return value;
    }
    void outb(uint16_t port, uint8_t value) {
        checkBefore();
        if (IoDevice* d = map_[port]) d->write(port, value);
        if (*attention_) check_(checkContext_);
    }

    // A flag left out reads as never set, a countdown left out as always run out; no check at all
    // is a check that does nothing.
    void setAccessCheck(AccessCheck check, void* context, AccessCheckFlags flags = {}) {
        check_ = check ? check : &noCheck;
        checkContext_ = context;
        attention_ = check && flags.attention ? flags.attention : &kNever;
        countdown_ = check && flags.countdown ? flags.countdown : &runOut_;
        signal_ = check && flags.signal ? flags.signal : &kNoSignal;
    }

  private:
    static void noCheck(void*) {}
    static constexpr bool kNever = false;
    static constexpr int kNoSignal = 0;

    // The flags are never null (see setAccessCheck): the usual access tests three of them.
    void checkBefore() {
        if (*countdown_ > 1 && !*attention_ && !*signal_) {
            --*countdown_;
            return;
        }
        check_(checkContext_);
    }

    ZeroedArray<IoDevice*> map_;         // 65536 entries, null = unclaimed
    ZeroedArray<const uint8_t*> plain_;  // 65536 entries, null = ask the device
    AccessCheck check_ = &noCheck;
    void* checkContext_ = nullptr;
    const bool* attention_ = &kNever;
    int runOut_ = 0;
    int* countdown_ = &runOut_;
    const volatile int* signal_ = &kNoSignal;
};

}  // namespace pc
