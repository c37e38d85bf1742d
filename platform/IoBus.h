#pragma once
// The 16-bit I/O port space. Devices claim ranges; an unclaimed port reads FFh and ignores writes.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pc {

class IoDevice {
public:
    virtual ~IoDevice() = default;
    virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
};

class IoBus {
public:
    IoBus();
    void claim(uint16_t first, uint16_t last, IoDevice* device);
    void release(uint16_t first, uint16_t last);

    // Each access first lets pending interrupts in (the machine's check), as the CPU would between
    // instructions.
    uint8_t inb(uint16_t port) {
        if (beforeAccess) beforeAccess();
        IoDevice* d = map_[port];
        return d ? d->read(port) : 0xFF;
    }
    void outb(uint16_t port, uint8_t value) {
        if (beforeAccess) beforeAccess();
        if (IoDevice* d = map_[port]) d->write(port, value);
    }

    std::function<void()> beforeAccess;

private:
    std::vector<IoDevice*> map_;  // 65536 entries
};

}  // namespace pc
