// The interrupt side of the driver: the entry per IRQ, the service pass that moves a byte in and
// bytes out while THR takes them at each turn of its loop, the transmit kick, and the timer-tick
// handler that kicks stalled or forgotten ports.
#include "comm/serial_tables.h"
#include "platform/runtime/pc.h"

namespace lk::serial {

namespace {

constexpr uint16_t kMasterCommand = 0x20;
constexpr uint16_t kSlaveCommand = 0xA0;
constexpr uint8_t kNonSpecificEoi = 0x20;

uint16_t advance(uint16_t index, uint16_t start, uint16_t last) {
    return index == last ? start : uint16_t(index + 1);
}

bool anyPassRunning() {
    const Driver& d = driver();
    for (bool running : d.inService)
        if (running) return true;
    return false;
}

void sendNext(PortState& st, uint16_t thr) {
    const uint8_t byte = st.rings[st.txRead];
    st.txRead = advance(st.txRead, st.txStart, st.txLast);
    --st.txCount;
    pc::outp(thr, byte);
    ++st.bytesSent;
}

// THR empty: the next byte, and more while THR is empty again at once (a host line has no
// character time) and nothing has come in; with CTS flow, CTS is looked at before each. Gives the
// LSR read last. One copy of the loop for each flow setting, so neither tests it per byte.
template <bool kCtsFlow>
uint8_t sendBurst(PortState& st, uint16_t rbrThr, uint16_t lsr, uint16_t msr, uint8_t lsrNow,
                  uint8_t msrNow) {
    while ((lsrNow & uart::kLsrThrEmpty) && st.txCount > 0) {
        if (kCtsFlow && !(msrNow & uart::kMsrCts)) {
            st.stallCountdown = 1;  // CTS low: hold the output, look again next tick
            break;
        }
        sendNext(st, rbrThr);
        lsrNow = st.lastLsr = pc::inp(lsr);
        if (lsrNow & uart::kLsrDataReady) break;
        if (kCtsFlow) msrNow = st.lastMsr = pc::inp(msr);
    }
    return lsrNow;
}

}  // namespace

void servicePass(int slot) {
    Driver& d = driver();
    PortState& st = d.slots[slot].state;
    const uint16_t flags = pc::saveFlags();
    pc::disableInterrupts();
    d.inService[slot] = true;
    st.ticksSinceService = 0;
    if (!st.suspended && st.rbrThr != 0) {
        // Nothing the door side sets changes while interrupts are off: the registers and the flow
        // setting are read once.
        const uint16_t rbrThr = st.rbrThr, lsr = st.lsr, msr = st.msr;
        const bool ctsFlow = st.ctsFlow;
        for (;;) {
            const uint8_t msrNow = st.lastMsr = pc::inp(msr);
            uint8_t lsrNow = st.lastLsr = pc::inp(lsr);
            lsrNow = ctsFlow ? sendBurst<true>(st, rbrThr, lsr, msr, lsrNow, msrNow)
                             : sendBurst<false>(st, rbrThr, lsr, msr, lsrNow, msrNow);
            if (lsrNow & uart::kLsrDataReady) {
                if (uint16_t(st.rxCount) < st.rxSize) {
                    st.rings[st.rxWrite] = pc::inp(rbrThr);  // the byte first, then the count
                    st.rxWrite = advance(st.rxWrite, st.rxStart, st.rxLast);
                    ++st.rxCount;
                    if (st.rxHeld) {
                        st.rxHeld = 0;
                        pc::outp(st.ierDlm, uart::kIerAll);
                    }
                } else if (!st.rxHeld) {
                    // A full ring leaves the byte in RBR and stops the receive interrupt: a host
                    // line keeps what follows until there is room, where a wire would overrun.
                    st.rxHeld = 1;
                    pc::outp(st.ierDlm, uart::kIerAll & ~uart::kIerReceivedData);
                }
            }
            if (pc::inp(st.iir) & uart::kIirNonePending) break;
        }
    }
    d.inService[slot] = false;
    pc::restoreFlags(flags);
}

void transmitKick(int slot) {
    if (driver().inService[slot]) return;
    servicePass(slot);
}

void irqEntry(int irq) {
    Driver& d = driver();
    for (int i = 0; i < d.irqCount[irq]; ++i) servicePass(d.irqList[irq][i]);
    if (irq >= 8) pc::outp(kSlaveCommand, kNonSpecificEoi);
    pc::outp(kMasterCommand, kNonSpecificEoi);
    // The return from the interrupt turns interrupts back on.
}

void tickHandler(pc::Regs& regs) {
    Driver& d = driver();
    if (anyPassRunning() || d.tickInProgress) {
        pc::callFar(d.previousTick, regs);
        return;
    }
    d.tickInProgress = true;
    // End the timer's interrupt now, so serial interrupts are taken while the kicks run.
    pc::outp(kMasterCommand, kNonSpecificEoi);
    pc::enableInterrupts();
    pc::callFar(d.previousTick, regs);
    for (int s = 0; s < kSlotCount; ++s) {
        PortSlot& slot = d.slots[s];
        if (!slot.inUse) continue;
        PortState& st = slot.state;
        ++st.openWait;
        ++st.ticksSinceService;
        // A closed port is left alone: its UART is the BBS's again.
        if (!st.open) continue;
        if (st.stallCountdown != 0) {
            if (--st.stallCountdown == 0) transmitKick(s);
        } else if (st.ticksSinceService >= 2) {
            transmitKick(s);
        }
    }
    d.tickInProgress = false;
}

}  // namespace lk::serial
