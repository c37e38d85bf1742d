// The 8250/16450 register model. The interrupt priorities and clearing rules are the datasheet's:
// line status (cleared by reading LSR) > received data (reading RBR) > THR empty (reading IIR
// while it is the one shown, or writing THR) > modem status (reading MSR).
#include "platform/pc/uart8250.h"

#include "platform/pc/machine.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart_registers.h"

namespace pc {

using namespace uart;

Uart8250::Uart8250(Machine& m, uint16_t base, int irq, std::shared_ptr<LineEndpoint> line)
    : machine_(m),
      base_(base),
      irq_(irq),
      line_(std::move(line)),
      mcr_(kMcrDtr | kMcrRts),
      lsrEntry_(m.io().plainReadAt(uint16_t(base + kLsr))),
      msrEntry_(m.io().plainReadAt(uint16_t(base + kMsr))) {
    // Whatever way the process ends, the host side is flushed and given back as it was found; the
    // driver's own clean-up, registered later, runs before this.
    machine_.addExitHook([weak = std::weak_ptr<LineEndpoint>(line_)] {
        if (auto l = weak.lock()) l->detach();
    });
}

Uart8250::~Uart8250() {
    if (attach_ == Attach::Attached) line_->detach();
}

bool Uart8250::loopBack() const {
    return mcr_ & kMcrLoopBack;
}

bool Uart8250::ensureAttached() {
    if (attach_ == Attach::NotYet) {
        if (line_->attach()) {
            attach_ = Attach::Attached;
            if (OutputRing* ring = line_->outputRing()) ring_ = ring;
            ctsHold_ = true;
            msrLines_ = 0;
            refreshModemStatus();
            msrDeltas_ = 0;  // the state found at power-up is no change
            applyModemOutputs();
        } else {
            attach_ = Attach::Absent;
        }
    }
    return attach_ == Attach::Attached;
}

uint8_t Uart8250::read(uint16_t port) {
    const uint8_t value = readRegister(port);
    showPlainReads();
    return value;
}

void Uart8250::write(uint16_t port, uint8_t value) {
    // THR as an output loop writes it, byte after byte: what writeRegister does there, without its
    // look at the other registers. With DLAB set, in loop-back, before the line is attached or
    // when the write overrides a CTS hold, it goes the whole way (showPlainReads decides).
    if (port == base_ && thrDirect_) {
        thr_ = value;
        const bool sent = toLine(value);  // a host that cannot take it keeps THR busy
        thrEmptyPending_ = sent;
        if (thrFull_ == sent) {  // THR changes from busy to empty or back: LSR shows it
            thrFull_ = !sent;
            lsrShown_ = lsrWithoutErrors();
        }
        updateIrq();
        return;
    }
    writeRegister(port, value);
    showPlainReads();
}

uint8_t Uart8250::lsrWithoutErrors() const {
    return (dataReady_ ? kLsrDataReady : 0) | (thrFull_ ? 0 : kLsrThrEmpty | kLsrTransmitterEmpty);
}

void Uart8250::showPlainReads() {
    // LSR without line errors, and MSR without deltas and with CTS as the driver last saw it, read
    // as their value and nothing more: the bus reads the bytes shown here without calling read().
    // None of what decides it changes in a plain read or a THR write of the short way.
    const bool attached = attach_ == Attach::Attached;
    lsrShown_ = lsrWithoutErrors();
    msrShown_ = msrLines_;
    const bool msrPlain = attached && !msrDeltas_ && ctsLowSeen_ == !(msrLines_ & kMsrCts);
    lsrEntry_ = attached && !lineErrors_ ? &lsrShown_ : nullptr;
    thrDirect_ = attached && !(lcr_ & kLcrDlab) && !loopBack() && !(ctsLowSeen_ && ctsHold_);
    msrEntry_ = msrPlain ? &msrShown_ : nullptr;
}

uint8_t Uart8250::readRegister(uint16_t port) {
    if (attach_ != Attach::Attached && !ensureAttached()) return 0xFF;
    const bool dlab = lcr_ & kLcrDlab;
    uint8_t value = 0;
    // Each read that clears a condition drives the IRQ line anew; one that clears nothing leaves
    // it as it is.
    switch (port - base_) {
        case kRbr:
            if (dlab) return dll_;
            value = rbr_;
            if (!dataReady_) return value;
            dataReady_ = false;
            break;
        case kIer:
            return dlab ? dlm_ : ier_;
        case kIir:
            value = pendingInterrupt();
            if (value != kIirThrEmpty) return value;
            thrEmptyPending_ = false;
            break;
        case kLcr:
            return lcr_;
        case kMcr:
            return mcr_;
        case kLsr:
            value = lsrWithoutErrors() | lineErrors_;
            if (!lineErrors_) return value;
            lineErrors_ = 0;
            break;
        case kMsr:  // the lines as the latest service sampled them
            value = msrLines_ | msrDeltas_;
            ctsLowSeen_ = !(value & kMsrCts);
            if (!msrDeltas_) return value;
            msrDeltas_ = 0;
            break;
        default:
            return scratch_;
    }
    updateIrq();
    return value;
}

void Uart8250::writeRegister(uint16_t port, uint8_t value) {
    if (attach_ != Attach::Attached && !ensureAttached()) return;
    const bool dlab = lcr_ & kLcrDlab;
    switch (port - base_) {
        case kThr:
            if (dlab) {
                dll_ = value;
                return;
            }
            thr_ = value;
            thrFull_ = true;
            // The driver read CTS low and sends all the same: its CTS flow is off.
            if (ctsLowSeen_ && ctsHold_ && !loopBack()) {
                ctsHold_ = false;
                line_->setCtsHold(false);
            }
            thrEmptyPending_ = false;
            tryTransmit();
            break;
        case kIer: {
            if (dlab) {
                dlm_ = value;
                return;
            }
            const uint8_t before = ier_;
            ier_ = value & kIerAll;
            // Enabling the THR-empty interrupt while THR is empty raises it at once.
            if (!(before & kIerThrEmpty) && (ier_ & kIerThrEmpty) && !thrFull_)
                thrEmptyPending_ = true;
            break;
        }
        case kLcr:
            lcr_ = value;
            if (!(lcr_ & kLcrDlab)) applyLineFormat();
            break;
        case kMcr:
            mcr_ = value & kMcrWritable;
            applyModemOutputs();
            refreshModemStatus();
            break;
        case kScr:
            scratch_ = value;
            return;
        default:  // IIR, LSR and MSR are read-only on a 16450
            return;
    }
    updateIrq();
}

void Uart8250::service() {
    if (attach_ != Attach::Attached) return;
    line_->pump();
    tryTransmit();
    // A new byte enters RBR only outside the interrupt handler, so one byte comes per interrupt and
    // the receive ring fills no faster than the door runs.
    pullReceived(machine_.cpu().interruptsEnabled());
    refreshModemStatus();
    updateIrq();
    showPlainReads();
}

void Uart8250::addPollFds(std::vector<struct pollfd>& fds) {
    if (attach_ != Attach::Attached) return;
    const std::size_t first = fds.size();
    line_->addPollFds(fds);
    // A driver that leaves a byte in RBR with its receive interrupt off (its ring is full) takes
    // nothing more until it makes room: the line's input is no reason to wake. A hang-up still is.
    if (dataReady_ && !(ier_ & kIerReceivedData))
        for (std::size_t i = first; i < fds.size(); ++i) fds[i].events &= short(~POLLIN);
}

void Uart8250::hostHangUp() {
    line_->hangUp();
    if (attach_ != Attach::Attached) return;
    refreshModemStatus();
    driveIrq();
    showPlainReads();
}

bool Uart8250::lineInUse() const {
    return attach_ == Attach::Attached && (mcr_ & kMcrOut2);
}

uint8_t Uart8250::pendingInterrupt() const {
    if ((ier_ & kIerLineStatus) && lineErrors_) return kIirLineStatus;
    if ((ier_ & kIerReceivedData) && dataReady_) return kIirReceivedData;
    if ((ier_ & kIerThrEmpty) && thrEmptyPending_) return kIirThrEmpty;
    if ((ier_ & kIerModemStatus) && msrDeltas_) return kIirModemStatus;
    return kIirNonePending;
}

void Uart8250::pullReceived(bool rbrMayFill) {
    if (loopBack()) return;  // the receiver hears only the transmitter
    uint8_t byte = 0;
    if (line_->receiveUnbuffered(byte)) {
        if (dataReady_) lineErrors_ |= kLsrOverrun;
        rbr_ = byte;
        dataReady_ = true;
        return;
    }
    if (!dataReady_ && rbrMayFill && line_->receive(byte)) {
        rbr_ = byte;
        dataReady_ = true;
    }
}

void Uart8250::tryTransmit() {
    if (!thrFull_) return;
    if (loopBack()) {
        if (dataReady_) lineErrors_ |= kLsrOverrun;
        rbr_ = thr_;
        dataReady_ = true;
    } else if (!toLine(thr_)) {
        return;  // the host is full: THR stays busy
    }
    thrFull_ = false;
    thrEmptyPending_ = true;
}

void Uart8250::refreshModemStatus() {
    uint8_t lines = 0;
    if (loopBack()) {
        if (mcr_ & kMcrRts) lines |= kMsrCts;
        if (mcr_ & kMcrDtr) lines |= kMsrDsr;
        if (mcr_ & kMcrOut1) lines |= kMsrRi;
        if (mcr_ & kMcrOut2) lines |= kMsrDcd;
    } else {
        const ModemInputs in = line_->modemInputs();
        if (in.cts) lines |= kMsrCts;
        if (in.dsr) lines |= kMsrDsr;
        if (in.ri) lines |= kMsrRi;
        if (in.dcd) lines |= kMsrDcd;
    }
    const uint8_t changed = lines ^ msrLines_;
    if (changed & kMsrCts) msrDeltas_ |= kMsrDeltaCts;
    // CTS back up: the host holds for it again, until the driver shows once more it does not.
    if ((changed & lines & kMsrCts) && !ctsHold_ && !loopBack()) {
        ctsHold_ = true;
        line_->setCtsHold(true);
    }
    if (changed & kMsrDsr) msrDeltas_ |= kMsrDeltaDsr;
    if (changed & kMsrDcd) msrDeltas_ |= kMsrDeltaDcd;
    if ((changed & kMsrRi) && !(lines & kMsrRi)) msrDeltas_ |= kMsrTrailingRi;
    msrLines_ = lines;
}

void Uart8250::applyModemOutputs() {
    // In loop-back the output pins are held inactive.
    const bool dtr = !loopBack() && (mcr_ & kMcrDtr);
    const bool rts = !loopBack() && (mcr_ & kMcrRts);
    line_->setModemOutputs(dtr, rts);
}

void Uart8250::applyLineFormat() {
    LineFormat f;
    const uint16_t divisor = dll_ | (uint16_t(dlm_) << 8);
    if (divisor == 0) return;  // no rate programmed: leave the line as it is
    f.bitsPerSecond = kDivisorClock / divisor;
    f.dataBits = (lcr_ & kLcrWordLengthMask) + 5;
    f.stopBits = (lcr_ & kLcrTwoStopBits) ? 2 : 1;
    if (!(lcr_ & kLcrParityEnable))
        f.parity = Parity::None;
    else if (lcr_ & kLcrStickParity)
        f.parity = (lcr_ & kLcrEvenParity) ? Parity::Space : Parity::Mark;
    else
        f.parity = (lcr_ & kLcrEvenParity) ? Parity::Even : Parity::Odd;
    f.breakOn = lcr_ & kLcrBreak;
    if (formatSent_ && f == lastFormat_) return;
    lastFormat_ = f;
    formatSent_ = true;
    line_->setLineFormat(f);
}

void Uart8250::updateIrq() {
    // Nothing can be delivered while interrupts are off (a handler is running): the line is driven
    // at the next access or service with interrupts on.
    if (!machine_.cpu().interruptsEnabled()) {
        deferred_ = true;
        return;
    }
    driveIrq();
}

void Uart8250::driveIrq() {
    // OUT2 drives the PC's IRQ gate; in loop-back the pin is inactive and the gate closed.
    const bool level = (mcr_ & kMcrOut2) && !loopBack() && !(pendingInterrupt() & kIirNonePending);
    if (deferred_ && irqLevel_ && level) {
        // The handler that ran meanwhile cleared what raised the line: a condition pending now
        // is a new one, and the 8259 must see its edge.
        irqLevel_ = false;
        machine_.pic().setIrqLevel(irq_, false);
    }
    deferred_ = false;
    if (level == irqLevel_) return;
    irqLevel_ = level;
    machine_.pic().setIrqLevel(irq_, level);
}

}  // namespace pc
