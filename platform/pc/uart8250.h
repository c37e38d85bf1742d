#pragma once
// An 8250/16450 UART without FIFO: the register file a DOS program programs, with its interrupt
// logic, and a LineEndpoint as its line side. Received bytes wait in the endpoint until RBR is
// free; a host that cannot take more output keeps THR busy. OUT2 gates the IRQ line to the 8259.
// A UART whose endpoint cannot be opened reads FFh everywhere, like an empty socket.
#include <poll.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/line_endpoint.h"
#include "platform/pc/io_bus.h"

namespace pc {

class Machine;

class Uart8250 final : public IoDevice {
  public:
    Uart8250(Machine& m, uint16_t base, int irq, std::shared_ptr<LineEndpoint> line);
    ~Uart8250() override;
    Uart8250(const Uart8250&) = delete;
    Uart8250& operator=(const Uart8250&) = delete;

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

    // From Machine::poll: host bytes in and out, LSR and MSR brought up to date, the IRQ line
    // driven.
    void service();
    // Machine::idle sleeps on these too.
    void addPollFds(std::vector<struct pollfd>& fds);
    // SIGHUP: the carrier drops, with its delta bit and a modem-status interrupt.
    void hostHangUp();
    // The door has the line open (OUT2 on, the way a driver enables its interrupt).
    bool lineInUse() const;

    uint16_t base() const { return base_; }
    int irq() const { return irq_; }
    LineEndpoint& line() { return *line_; }
    // The level the 8259 last saw on the IRQ line (for tests of the gating).
    bool irqAsserted() const { return irqLevel_; }

  private:
    enum class Attach { NotYet, Attached, Absent };
    bool ensureAttached();
    uint8_t readRegister(uint16_t port);
    void writeRegister(uint16_t port, uint8_t value);
    void showPlainReads();
    uint8_t lsrWithoutErrors() const;
    uint8_t pendingInterrupt() const;  // IIR value
    void pullReceived(bool rbrMayFill);
    // THR's byte to the line: into the line's output ring when it shows one, without a call.
    bool toLine(uint8_t byte) {
        OutputRing& r = *ring_;
        if (!r.data) return line_->transmit(byte);
        return r.put(byte);
    }
    void tryTransmit();
    void refreshModemStatus();
    void applyModemOutputs();
    void applyLineFormat();
    void updateIrq();
    void driveIrq();
    bool loopBack() const;

    Machine& machine_;
    uint16_t base_;
    int irq_;
    std::shared_ptr<LineEndpoint> line_;
    OutputRing noRing_;            // what a line that shows none has: no data, never used
    OutputRing* ring_ = &noRing_;  // the line's, once attached
    Attach attach_ = Attach::NotYet;

    uint8_t rbr_ = 0;
    bool dataReady_ = false;
    uint8_t lineErrors_ = 0;  // LSR error bits, cleared by reading LSR
    uint8_t thr_ = 0;
    bool thrFull_ = false;
    bool thrEmptyPending_ = false;  // the THR-empty interrupt, cleared by IIR read or THR write
    uint8_t ier_ = 0;
    uint8_t lcr_ = 0;
    // As the BBS leaves a line to its door: DTR and RTS up, interrupts not enabled.
    uint8_t mcr_;
    uint8_t msrLines_ = 0;   // the high nibble of MSR
    uint8_t msrDeltas_ = 0;  // the low nibble, cleared by reading MSR
    uint8_t scratch_ = 0;
    uint8_t dll_ = 0, dlm_ = 0;
    LineFormat lastFormat_;
    bool formatSent_ = false;
    bool irqLevel_ = false;
    bool ctsLowSeen_ = false;  // the door's last MSR read showed CTS low
    bool ctsHold_ = true;      // the host holds output while CTS is low
    bool deferred_ = false;    // an access with interrupts off left the line undriven
    uint8_t lsrShown_ = 0;     // what showPlainReads shows the bus
    uint8_t msrShown_ = 0;
    bool thrDirect_ = false;    // a THR write takes write()'s short way (see showPlainReads)
    const uint8_t*& lsrEntry_;  // the bus's entries for LSR and MSR
    const uint8_t*& msrEntry_;
};

}  // namespace pc
