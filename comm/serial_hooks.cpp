// The driver's hold on the machine: the DOS hooks on 20h and 21h with the child-program counter,
// the interrupt controller's mask bits, and the exit clean-up that puts back the UARTs, the mask
// and every vector the driver took over.
#include "comm/serial_tables.h"
#include "platform/runtime/pc.h"

namespace lk::serial {

namespace {

constexpr uint16_t kMasterMask = 0x21;
constexpr uint16_t kSlaveMask = 0xA1;
constexpr uint16_t kDelayPort = 0x80;  // the POST port: a write there is the usual bus pause

void restoreSlotOnExit(PortSlot& slot) {
    if (!slot.hasSavedVector) return;
    Driver& d = driver();
    PortState& st = slot.state;
    const int irq = st.irq;
    setIrqMasked(irq, d.irqWasMasked[irq]);
    restoreUart(st);
    st.open = 0;
    pc::setVector(vectorForIrq(irq), slot.savedVector);
    slot.hasSavedVector = false;
}

}  // namespace

uint8_t vectorForIrq(int irq) {
    return irq < 8 ? uint8_t(0x08 + irq) : uint8_t(0x70 + irq - 8);
}

bool irqMasked(int irq) {
    if (irq < 8) return pc::inp(kMasterMask) & (1u << irq);
    return pc::inp(kSlaveMask) & (1u << (irq - 8));
}

void setIrqMasked(int irq, bool masked) {
    const uint16_t port = irq < 8 ? kMasterMask : kSlaveMask;
    const uint8_t bit = uint8_t(1u << (irq & 7));
    const uint8_t mask = pc::inp(port);
    pc::outp(port, masked ? (mask | bit) : (mask & ~bit));
}

void ioDelay() {
    pc::outp(kDelayPort, 0);
}

void restoreUart(const PortState& st) {
    if (st.rbrThr == 0) return;
    pc::outp(st.lcr, uart::kLcrDlab);
    ioDelay();
    pc::outp(st.rbrThr, st.savedDll);
    ioDelay();
    pc::outp(st.ierDlm, st.savedDlm);
    ioDelay();
    pc::outp(st.lcr, st.savedLcr & ~uart::kLcrDlab);
    ioDelay();
    pc::outp(st.ierDlm, st.savedIer);
    ioDelay();
    pc::outp(st.lcr, st.savedLcr);
    ioDelay();
    pc::outp(st.mcr, st.savedMcr);
}

void exitCleanUp() {
    Driver& d = driver();
    if (!d.initialised) return;
    // The second slot first: when both sit on one IRQ, the first one's vector is the older.
    for (int s = kSlotCount - 1; s >= 0; --s) restoreSlotOnExit(d.slots[s]);
    if (d.hooksInstalled) {
        d.cleanedUp = true;  // from here on 251Ch goes through
        pc::setVector(0x1C, d.previousTick);
        pc::setVector(0x20, d.previousInt20);
        pc::setVector(0x21, d.previousInt21);
        d.hooksInstalled = false;
    }
    for (auto& slot : d.slots) slot.inUse = 0;
    for (int p = 0; p <= kPortCount; ++p) d.portMap[p] = -1;
    for (int irq = 0; irq < kIrqCount; ++irq) {
        d.irqList[irq][0] = d.irqList[irq][1] = -1;
        d.irqCount[irq] = 0;
    }
}

void dosHook21(pc::Regs& regs) {
    Driver& d = driver();
    const pc::FarPtr next = d.previousInt21;
    if (regs.ax == 0x4B00) {
        // Load and execute: the child's own terminate would bring the counter back down. A child
        // run on the host never calls ours, so the count is put back when the call returns, which
        // is when the child has ended either way.
        const uint16_t before = d.childCount++;
        pc::callFar(next, regs);
        if (d.childCount > before) d.childCount = before;
        return;
    }
    if (regs.ah() == 0x4C || regs.ah() == 0x00) {
        if (d.childCount == 0)
            exitCleanUp();
        else
            --d.childCount;
    } else if (regs.ax == 0x251C && d.childCount == 0 && !d.cleanedUp) {
        regs.succeed();  // the tick handler stays in the chain
        return;
    }
    pc::callFar(next, regs);
}

void dosHook20(pc::Regs& regs) {
    Driver& d = driver();
    if (d.childCount != 0)
        --d.childCount;
    else
        exitCleanUp();
    pc::callFar(d.previousInt20, regs);
}

}  // namespace lk::serial
