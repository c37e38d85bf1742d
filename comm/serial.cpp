// The serial driver's operations as the door calls them: open and close, the rings, the modem
// status, the port table and the slots.
#include "comm/serial.h"

#include <algorithm>
#include <cstring>

#include "comm/serial_tables.h"
#include "platform/runtime/pc.h"

namespace lk {

using namespace serial;

namespace {

constexpr uint8_t kParityBits[] = {0x00, 0x08, 0x18, 0x28, 0x38};  // none, odd, even, mark, space

uint16_t advance(uint16_t index, uint16_t start, uint16_t last) {
    return index == last ? start : uint16_t(index + 1);
}

void emptyRings(PortState& st) {
    st.txCount = 0;
    st.rxCount = 0;
    st.rxHeld = 0;
    st.rxRead = st.rxWrite = st.rxStart;
    st.txRead = st.txWrite = st.txStart;
    st.rxLast = st.rxStart + st.rxSize - 1;
    st.txLast = st.txStart + st.txSize - 1;
}

// Another slot open on the same IRQ, if any.
int otherSlotOnIrq(int irq, int slot) {
    const Driver& d = driver();
    for (int i = 0; i < d.irqCount[irq]; ++i)
        if (d.irqList[irq][i] != slot) return d.irqList[irq][i];
    return -1;
}

void addToIrqList(int irq, int slot) {
    Driver& d = driver();
    for (int i = 0; i < d.irqCount[irq]; ++i)
        if (d.irqList[irq][i] == slot) return;
    d.irqList[irq][d.irqCount[irq]++] = int8_t(slot);
}

void removeFromIrqList(int irq, int slot) {
    Driver& d = driver();
    int kept = 0;
    for (int i = 0; i < d.irqCount[irq]; ++i)
        if (d.irqList[irq][i] != slot) d.irqList[irq][kept++] = d.irqList[irq][i];
    for (int i = kept; i < kSlotCount; ++i) d.irqList[irq][i] = -1;
    d.irqCount[irq] = uint8_t(kept);
}

void installHooks() {
    Driver& d = driver();
    if (d.hooksInstalled) return;
    d.previousTick = pc::getVector(0x1C);
    d.previousInt20 = pc::getVector(0x20);
    d.previousInt21 = pc::getVector(0x21);
    // 1Ch before 21h: once the DOS hook is in, a request to change 1Ch is swallowed.
    pc::setVector(0x1C, d.tickEntry);
    pc::setVector(0x20, d.int20Entry);
    pc::setVector(0x21, d.int21Entry);
    d.hooksInstalled = true;
    d.cleanedUp = false;
}

}  // namespace

StatusCode comOpen(int16_t port, int16_t rateCode, int16_t parity, int16_t stopBits,
                   int16_t dataBits) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, false, slot)) return rc;
    // The lookup checked the UART where the port was when it took its slot; comSetPortAddress
    // may have moved it since (ADDR=). No UART at the address to be opened: -9, as the lookup
    // gives, and a port that is not open gives its slot back.
    if (pc::inp(driver().portTable[port].base + uart::kLsr) & uart::kLsrNoUart) {
        if (!driver().slots[slot].state.open) comReleasePort(port);
        return kNoUart;
    }
    uint16_t divisor = 0;
    if (!divisorForRate(rateCode, divisor)) return kBadRate;
    if (parity < 0 || parity > 4) return kBadParity;
    if (stopBits != 1 && stopBits != 2) return kBadStopBits;
    if (dataBits < 5 || dataBits > 8) return kBadDataBits;

    Driver& d = driver();
    PortSlot& ps = d.slots[slot];
    PortState& st = ps.state;
    // Opening an open port starts again from the UART as the first open found it.
    if (st.open) comClose(port);

    const PortTableEntry where = d.portTable[port];
    st.irq = where.irq;
    st.rbrThr = where.base + uart::kRbr;
    st.ierDlm = where.base + uart::kIer;
    st.iir = where.base + uart::kIir;
    st.lcr = where.base + uart::kLcr;
    st.mcr = where.base + uart::kMcr;
    st.lsr = where.base + uart::kLsr;
    st.msr = where.base + uart::kMsr;
    st.rateCode = rateCode;
    st.parity = uint8_t(parity);
    st.stopBits = uint8_t(stopBits);
    st.dataBits = uint8_t(dataBits);
    const uint8_t lineControl =
        kParityBits[parity] | uint8_t((stopBits - 1) << 2) | uint8_t(dataBits - 5);

    // The UART as found, to be put back at close.
    st.savedMcr = pc::inp(st.mcr);
    st.savedIer = pc::inp(st.ierDlm);
    st.savedLcr = pc::inp(st.lcr);
    pc::outp(st.lcr, st.savedLcr | uart::kLcrDlab);
    ioDelay();
    st.savedDll = pc::inp(st.rbrThr);
    st.savedDlm = pc::inp(st.ierDlm);

    pc::outp(st.rbrThr, uint8_t(divisor & 0xFF));
    ioDelay();
    pc::outp(st.ierDlm, uint8_t(divisor >> 8));
    ioDelay();
    pc::outp(st.lcr, lineControl);
    ioDelay();

    const int irq = st.irq;
    const uint8_t vector = vectorForIrq(irq);
    if (!ps.hasSavedVector || ps.savedVectorIrq != irq) {
        // A vector saved for another IRQ (the slot's earlier owner) is no use here. When another
        // slot already holds this IRQ, the vector now there is ours: take the one it saved.
        const int other = otherSlotOnIrq(irq, slot);
        ps.savedVector = other >= 0 ? d.slots[other].savedVector : pc::getVector(vector);
        ps.hasSavedVector = true;
        ps.savedVectorIrq = int16_t(irq);
    }
    if (d.irqCount[irq] == 0) d.irqWasMasked[irq] = irqMasked(irq);
    addToIrqList(irq, slot);
    pc::setVector(vector, d.irqEntry[irq]);
    installHooks();

    pc::outp(st.ierDlm, uart::kIerAll);
    ioDelay();
    pc::outp(st.mcr, uart::kMcrDtr | uart::kMcrRts | uart::kMcrOut2);
    ioDelay();

    // Drain what the UART holds from before, for at most a second of ticks.
    st.openWait = 0;
    for (int pass = 0; pass < kOpenDrainPasses; ++pass) {
        st.lastLsr = pc::inp(st.lsr);
        st.lastMsr = pc::inp(st.msr);
        pc::inp(st.rbrThr);
        if ((pc::inp(st.iir) & uart::kIirNonePending) || st.openWait > kOpenWaitTicks) break;
    }

    st.suspended = 0;
    st.bytesSent = 0;
    st.stallCountdown = 0;
    emptyRings(st);
    st.open = 1;
    pc::inp(st.rbrThr);

    if (irq < 8) {
        setIrqMasked(irq, false);
    } else {
        setIrqMasked(irq, false);
        setIrqMasked(2, false);  // the cascade input
    }
    return kDone;
}

StatusCode comClose(int16_t port) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, true, slot)) return rc;
    Driver& d = driver();
    PortSlot& ps = d.slots[slot];
    PortState& st = ps.state;
    const int irq = st.irq;
    const bool lastOnIrq = otherSlotOnIrq(irq, slot) < 0;
    // A line another open port still uses stays unmasked.
    if (lastOnIrq) setIrqMasked(irq, d.irqWasMasked[irq]);
    restoreUart(st);
    st.open = 0;
    removeFromIrqList(irq, slot);
    if (d.irqCount[irq] == 0) pc::setVector(vectorForIrq(irq), ps.savedVector);
    return kDone;
}

StatusCode comSend(int16_t port, const std::string& text) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, true, slot)) return rc;
    if (text.empty()) return kDone;
    PortState& st = driver().slots[slot].state;
    if (size_t(st.txCount) + text.size() > st.txSize) return kNoRoom;
    const bool wasEmpty = st.txCount == 0;
    // The bytes first, then the count: in at most two pieces, the second from the ring's start.
    const size_t toEnd = size_t(st.txLast - st.txWrite + 1);
    const size_t first = std::min(text.size(), toEnd);
    std::memcpy(st.rings + st.txWrite, text.data(), first);
    std::memcpy(st.rings + st.txStart, text.data() + first, text.size() - first);
    st.txWrite =
        first < toEnd ? uint16_t(st.txWrite + first) : uint16_t(st.txStart + (text.size() - first));
    st.txCount = int16_t(st.txCount + text.size());
    if (wasEmpty) transmitKick(slot);
    return kDone;
}

StatusCode comReceive(int16_t port, int16_t maxCount, std::string& text) {
    text.clear();
    int slot = 0;
    if (StatusCode rc = lookUp(port, true, slot)) return rc;
    PortState& st = driver().slots[slot].state;
    const int16_t wanted = std::clamp<int16_t>(maxCount, 0, kReceiveCap);
    const int16_t n = std::min(wanted, st.rxCount);
    text.reserve(size_t(n));
    for (int16_t i = 0; i < n; ++i) {
        text.push_back(char(st.rings[st.rxRead]));  // the byte first, then the count
        st.rxRead = advance(st.rxRead, st.rxStart, st.rxLast);
        --st.rxCount;
    }
    if (st.rxHeld && n > 0) transmitKick(slot);  // room again: the byte held in RBR comes in
    return kDone;
}

StatusCode comRxCount(int16_t port, int16_t& waiting) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, true, slot)) return rc;
    waiting = driver().slots[slot].state.rxCount;
    return kDone;
}

StatusCode comTxStatus(int16_t port, int16_t& sentSinceLast, int16_t& queued) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, true, slot)) return rc;
    PortState& st = driver().slots[slot].state;
    // Read and zeroed together, so a byte sent in between is counted next time.
    const uint16_t flags = pc::saveFlags();
    pc::disableInterrupts();
    sentSinceLast = int16_t(st.bytesSent);
    st.bytesSent = 0;
    queued = st.txCount;
    pc::restoreFlags(flags);
    return kDone;
}

StatusCode comTxEmpty(int16_t port, int16_t& empty) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, true, slot)) return rc;
    const PortState& st = driver().slots[slot].state;
    empty = st.txCount == 0 && (st.lastLsr & uart::kLsrThrEmpty) ? 1 : 0;
    return kDone;
}

StatusCode comModemBits(int16_t port, ModemBits& bits) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, true, slot)) return rc;
    const uint8_t msr = driver().slots[slot].state.lastMsr;
    auto bit = [msr](uint8_t mask) { return int16_t((msr & mask) ? 1 : 0); };
    bits.ctsChanged = bit(uart::kMsrDeltaCts);
    bits.dsrChanged = bit(uart::kMsrDeltaDsr);
    bits.riTrailingEdge = bit(uart::kMsrTrailingRi);
    bits.dcdChanged = bit(uart::kMsrDeltaDcd);
    bits.cts = bit(uart::kMsrCts);
    bits.dsr = bit(uart::kMsrDsr);
    bits.ri = bit(uart::kMsrRi);
    bits.dcd = bit(uart::kMsrDcd);
    return kDone;
}

StatusCode comSetPortAddress(int16_t port, uint16_t base, int16_t irq) {
    int slot = 0;
    lookUp(port, false, slot);  // may assign a slot; its answer does not matter here
    if (port < 1 || port > kPortCount) return kBadPort;
    if (irq < 0 || irq >= kIrqCount) return kBadIrq;
    driver().portTable[port] = {base, irq};
    return kDone;
}

StatusCode comSetCtsFlow(int16_t port, int16_t on) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, false, slot)) return rc;
    driver().slots[slot].state.ctsFlow = on != 0;
    return kDone;
}

StatusCode comGetLineSettings(int16_t port, int16_t& rateCode, int16_t& parity, int16_t& stopBits,
                              int16_t& dataBits) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, true, slot)) return rc;
    const PortState& st = driver().slots[slot].state;
    rateCode = st.rateCode;
    parity = st.parity;
    stopBits = st.stopBits;
    dataBits = st.dataBits;
    return kDone;
}

StatusCode comGetPortAddress(int16_t port, uint16_t& base, int16_t& irq) {
    ensureInitialised();
    if (port < 1 || port > kPortCount) return kBadPort;
    base = driver().portTable[port].base;
    irq = driver().portTable[port].irq;
    return kDone;
}

StatusCode comReleasePort(int16_t port) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, false, slot)) return rc;
    Driver& d = driver();
    if (d.slots[slot].state.open) return kStillOpen;
    d.slots[slot].inUse = 0;
    d.portMap[port] = -1;
    return kDone;
}

StatusCode comSuspend(int16_t port) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, true, slot)) return rc;
    driver().slots[slot].state.suspended = 1;
    return kDone;
}

StatusCode comResume(int16_t port) {
    int slot = 0;
    if (StatusCode rc = lookUp(port, true, slot)) return rc;
    PortState& st = driver().slots[slot].state;
    st.suspended = 0;
    st.stallCountdown = 1;  // served at the next tick
    return kDone;
}

}  // namespace lk
