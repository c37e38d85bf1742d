#pragma once
// The 16-bit I/O port space. Devices claim ranges; an unclaimed port reads FFh and ignores writes.
#include <cstdint>
#include <vector>

#include "platform/pc/zeroed_array.h"

namespace pc {

class IoDevice {
  public:
    virtual ~IoDevice() = default;
    virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
};

class IoBus {
  public:
    using AccessCheck = void (*)(void* context);

    IoBus();
    IoBus(const IoBus&) = delete;  // the interrupt controller keeps a pointer to it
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
    // write that raises a line) is taken right after it. The check runs only when it has something
    // to do: the count of accesses it asked for has gone by, or a request woke it; the rest of the
    // time an access only counts down, one count for everything the check waits for.
    uint8_t inb(uint16_t port) {
        if (--countdown_ <= 0) check_(checkContext_);
        if (const uint8_t* shown = plain_[port]) return *shown;  // a plain read raises nothing
        uint8_t value = 0xFF;
        if (IoDevice* d = map_[port]) value = d->read(port);
        if (countdown_ <= 0) check_(checkContext_);
        return value;
    }
    void outb(uint16_t port, uint8_t value) {
        if (--countdown_ <= 0) check_(checkContext_);
        if (IoDevice* d = map_[port]) d->write(port, value);
        if (countdown_ <= 0) check_(checkContext_);
    }

    // No check at all is a check that does nothing.
    void setAccessCheck(AccessCheck check, void* context) {
        check_ = check ? check : &noCheck;
        checkContext_ = check ? context : this;
        countdown_ = 0;
        banked_ = 0;
    }
    // The check runs again after this many accesses (1: at the next one), a wake aside.
    void checkAfter(int accesses) {
        countdown_ = accesses;
        banked_ = 0;
    }
    // A platform call that the check counts as an access too.
    void countAccess() { --countdown_; }
    // The accesses still to go of what checkAfter asked, whatever a wake did meanwhile.
    int accessesLeft() const { return countdown_ + banked_; }
    // Something came up (a request at the interrupt controller): the check runs before the next
    // access and right after the current one, until the check sets the count again. What was left
    // of the count is kept for accessesLeft.
    void wake() {
        banked_ += countdown_;
        countdown_ = 0;
    }

  private:
    static void noCheck(void* bus) { static_cast<IoBus*>(bus)->checkAfter(1 << 30); }

    ZeroedArray<IoDevice*> map_;         // 65536 entries, null = unclaimed
    ZeroedArray<const uint8_t*> plain_;  // 65536 entries, null = ask the device
    AccessCheck check_ = &noCheck;
    void* checkContext_ = this;
    int countdown_ = 0;  // accesses until the check; 0 or less: the check runs
    int banked_ = 0;     // the rest of the count a wake set aside
};

}  // namespace pc
