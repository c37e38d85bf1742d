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

class IoBus {
  public:
    using AccessCheck = void (*)(void* context);

    IoBus();
    void claim(uint16_t first, uint16_t last, IoDevice* device);
    // Frees the ports of a range (only those still held by the device, when one is given).
    void release(uint16_t first, uint16_t last, IoDevice* device = nullptr);
    IoDevice* deviceAt(uint16_t port) const { return map_[port]; }

    // Each access first lets pending interrupts in (the machine's check), as the CPU would between
    // instructions; a request the access itself raised (an EOI that uncovers the next, a register
    // write that raises a line) is taken right after it. A plain function pointer and a flag keep
    // this hot path cheap.
    uint8_t inb(uint16_t port) {
        if (check_) check_(checkContext_);
        IoDevice* d = map_[port];
        const uint8_t value = d ? d->read(port) : 0xFF;
        if (attention_ && *attention_) check_(checkContext_);
        return value;
    }
    void outb(uint16_t port, uint8_t value) {
        if (check_) check_(checkContext_);
        if (IoDevice* d = map_[port]) d->write(port, value);
        if (attention_ && *attention_) check_(checkContext_);
    }

    // attention: a flag that, while set, asks for the check after an access too (the interrupt
    // controller's "request pending").
    void setAccessCheck(AccessCheck check, void* context, const bool* attention = nullptr) {
        check_ = check;
        checkContext_ = context;
        attention_ = check ? attention : nullptr;
    }

  private:
    ZeroedArray<IoDevice*> map_;  // 65536 entries, null = unclaimed
    AccessCheck check_ = nullptr;
    void* checkContext_ = nullptr;
    const bool* attention_ = nullptr;
};

}  // namespace pc
