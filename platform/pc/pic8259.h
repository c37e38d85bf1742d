#pragma once
// The two 8259A interrupt controllers of an AT: the master at 20h/21h (IRQ 0-7, vectors 08h-0Fh)
// and the slave at A0h/A1h (IRQ 8-15, vectors 70h-77h) cascaded on the master's IRQ 2. Inputs are
// edge-triggered: a rising edge sets the request bit, and a masked request stays pending in IRR.
// Fully nested priorities: IRQ 0 highest, then 1, then 8-15 (through 2), then 3-7.
#include <cstdint>

#include "platform/pc/io_bus.h"

namespace pc {

class Pic8259 {
  public:
    explicit Pic8259(uint8_t vectorBase, uint8_t mask) : vectorBase_(vectorBase), imr_(mask) {}

    // One input line (0-7); a low-to-high change raises a request.
    void setLevel(int line, bool high);
    // The line that would be acknowledged now (unmasked, above everything in service), or -1.
    // extraRequest is the cascade input the master sees from the slave.
    int deliverableLine(uint8_t extraRequest = 0) const;
    // INTA: the request moves to in-service; returns the vector.
    uint8_t acknowledge(int line);

    uint8_t read(bool dataPort);
    void write(bool dataPort, uint8_t value);

    uint8_t irr() const { return irr_; }
    uint8_t isr() const { return isr_; }
    uint8_t imr() const { return imr_; }
    uint8_t vectorBase() const { return vectorBase_; }

  private:
    void endOfInterrupt();

    uint8_t vectorBase_;
    uint8_t imr_;
    uint8_t irr_ = 0;
    uint8_t isr_ = 0;
    uint8_t levels_ = 0;
    bool readIsr_ = false;  // OCW3: port 20h reads ISR instead of IRR
    int initStep_ = 0;      // 0 ready; 2, 3, 4: the ICW expected next on the data port
    bool expectIcw4_ = false;
    bool singleMode_ = false;
};

class Pic8259Pair : public IoDevice {
  public:
    // Masks as a BIOS leaves them: timer, keyboard, cascade and floppy open; the serial ports and
    // the rest closed.
    static constexpr uint8_t kMasterMaskAtBoot = 0xB8;
    static constexpr uint8_t kSlaveMaskAtBoot = 0x9D;

    Pic8259Pair();
    void attach(IoBus& bus);

    // An IRQ line 0-15 goes high or low; a rising edge sets its request bit.
    void setIrqLevel(int irq, bool high);
    // An edge as the timer makes it: up and down at once.
    void pulse(int irq) {
        setIrqLevel(irq, false);
        setIrqLevel(irq, true);
        setIrqLevel(irq, false);
    }
    // Whether a request could be taken now (what the CPU's INTR line shows). Cheap. A request
    // becoming deliverable wakes the bus's access check.
    bool interruptPending() const { return pending_; }
    // INTA: the vector of the highest-priority deliverable request, now in service; -1 when none.
    int acknowledge();

    bool requested(int irq) const;
    bool inService(int irq) const;
    bool masked(int irq) const;

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

    Pic8259& master() { return master_; }
    Pic8259& slave() { return slave_; }

  private:
    void update();
    void setPending(bool pending);

    Pic8259 master_{0x08, kMasterMaskAtBoot};
    Pic8259 slave_{0x70, kSlaveMaskAtBoot};
    bool pending_ = false;
    IoBus* bus_ = nullptr;  // the bus attached to
};

}  // namespace pc
