/*
 * Turns the levels of 16 interrupt lines into vectors through two cascaded controllers. A rising
 * line latches a request, acknowledge moves the winning one into service and yields its vector,
 * and an end-of-interrupt command frees the line. Each such step works out anew whether anything
 * is deliverable, and if so wakes the bus so that its check runs.
 */
#include "platform/pc/pic8259.h"

namespace pc {

namespace {
constexpr int kCascadeLine = 2;

int lowestBit(uint8_t v) {
    for (int i = 0; i < 8; ++i)
        if (v & (1u << i)) return i;
    return -1;
}
}  // namespace

void Pic8259::setLevel(int line, bool high) {
    const uint8_t bit = uint8_t(1u << line);
    // Edge triggered: a line held high asks once and must drop before it can ask again.
    if (high && !(levels_ & bit)) irr_ |= bit;
    levels_ = high ? (levels_ | bit) : (levels_ & ~bit);
}

int Pic8259::deliverableLine(uint8_t extraRequest) const {
    const uint8_t requests = uint8_t((irr_ | extraRequest) & ~imr_);
    if (!requests) return -1;
    const int best = lowestBit(requests);
    const int busy = lowestBit(isr_);
    // Fully nested: only a request of higher priority than everything in service gets through.
    if (busy >= 0 && busy <= best) return -1;
    return best;
}

uint8_t Pic8259::acknowledge(int line) {
    const uint8_t bit = uint8_t(1u << line);
    irr_ &= ~bit;
    isr_ |= bit;
    return uint8_t(vectorBase_ + line);
}

// The command names no line, so the highest-priority one in service ends; with none in service
// nothing changes.
void Pic8259::endOfInterrupt() {
    const int line = lowestBit(isr_);
    if (line >= 0) isr_ &= ~(1u << line);
}

uint8_t Pic8259::read(bool dataPort) {
    if (dataPort) return imr_;
    return readIsr_ ? isr_ : irr_;
}

void Pic8259::write(bool dataPort, uint8_t value) {
    if (!dataPort) {
        if (value & 0x10) {  // ICW1: start of initialisation
            // levels_ is kept, so a line already high makes no new request until it falls and
            // rises.
            imr_ = 0;
            isr_ = 0;
            irr_ = 0;
            readIsr_ = false;
            expectIcw4_ = value & 0x01;
            singleMode_ = value & 0x02;
            initStep_ = 2;
        } else if ((value & 0x18) == 0x08) {  // OCW3
            if (value & 0x02) readIsr_ = value & 0x01;
        } else {  // OCW2
            const uint8_t command = value & 0xE0;
            if (command == 0x20 || command == 0xA0) {
                endOfInterrupt();
            } else if (command == 0x60 || command == 0xE0) {
                isr_ &= ~(1u << (value & 0x07));
            }
        }
        return;
    }
    // The step is the ICW expected next: 3 is skipped in single mode, 4 unless ICW1 announced it,
    // and at 0 the byte is the mask.
    switch (initStep_) {
        case 2:
            vectorBase_ = value & 0xF8;
            initStep_ = singleMode_ ? (expectIcw4_ ? 4 : 0) : 3;
            break;
        case 3:
            initStep_ = expectIcw4_ ? 4 : 0;
            break;
        case 4:
            initStep_ = 0;
            break;
        default:
            imr_ = value;  // OCW1
    }
}

Pic8259Pair::Pic8259Pair() = default;

void Pic8259Pair::attach(IoBus& bus) {
    bus_ = &bus;
    bus.claim(0x20, 0x21, this);
    bus.claim(0xA0, 0xA1, this);
}

void Pic8259Pair::setIrqLevel(int irq, bool high) {
    if (irq < 0 || irq > 15) return;
    if (irq < 8)
        master_.setLevel(irq, high);
    else
        slave_.setLevel(irq - 8, high);
    update();
}

void Pic8259Pair::update() {
    // The slave's request is computed afresh, never latched in the master, so masking it at the
    // slave withdraws it.
    const uint8_t cascade = slave_.deliverableLine() >= 0 ? uint8_t(1u << kCascadeLine) : 0;
    setPending(master_.deliverableLine(cascade) >= 0);
}

void Pic8259Pair::setPending(bool pending) {
    pending_ = pending;
    if (pending && bus_) bus_->wake();
}

int Pic8259Pair::acknowledge() {
    const int slaveLine = slave_.deliverableLine();
    const uint8_t cascade = slaveLine >= 0 ? uint8_t(1u << kCascadeLine) : 0;
    const int line = master_.deliverableLine(cascade);
    if (line < 0) {
        setPending(false);
        return -1;
    }
    int vector;
    if (line == kCascadeLine && slaveLine >= 0) {
        master_.acknowledge(line);
        vector = slave_.acknowledge(slaveLine);
    } else {
        vector = master_.acknowledge(line);
    }
    update();
    return vector;
}

bool Pic8259Pair::requested(int irq) const {
    return irq < 8 ? (master_.irr() >> irq) & 1 : (slave_.irr() >> (irq - 8)) & 1;
}

bool Pic8259Pair::inService(int irq) const {
    return irq < 8 ? (master_.isr() >> irq) & 1 : (slave_.isr() >> (irq - 8)) & 1;
}

bool Pic8259Pair::masked(int irq) const {
    return irq < 8 ? (master_.imr() >> irq) & 1 : (slave_.imr() >> (irq - 8)) & 1;
}

uint8_t Pic8259Pair::read(uint16_t port) {
    // Bit 7 tells A0h from 20h, bit 0 the data port from the command port.
    return (port & 0x80) ? slave_.read(port & 1) : master_.read(port & 1);
}

void Pic8259Pair::write(uint16_t port, uint8_t value) {
    if (port & 0x80)
        slave_.write(port & 1, value);
    else
        master_.write(port & 1, value);
    update();
}

}  // namespace pc
