// The driver's tables: the port table with its BIOS and PS/2 layouts, the slots, the rate table,
// the first-use initialisation and the port lookup.
#include "comm/serial_tables.h"

#include <cstring>

#include "platform/runtime/pc.h"

namespace lk::serial {

namespace {

// Static storage starts zeroed, so initialised is false until the first ensureInitialised call
// fills the tables.
Driver theDriver;

// Ports count from 1, so entry 0 is filler. Ports 9 to 16 all start out at 3F8h on IRQ 4.
constexpr PortTableEntry kInitialPorts[kPortCount + 1] = {
    {0, 0},     {0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}, {0x3F8, 4},
    {0x2F8, 4}, {0x3E8, 4}, {0x2E8, 4}, {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4},
    {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4}};

// Rates above 32767 bit/s are written as minus the rate in hundreds.
constexpr int16_t kRateCodes[] = {50,   75,   110,  134,  150,   300,   600,  1200, 1800,
                                  2000, 2400, 4800, 9600, 14400, 19200, -384, -576, -1152};
constexpr uint16_t kHighRateDivisors[] = {3, 2, 1};  // for -384, -576, -1152

// Both rings share one array: receive takes indices 0 to 8191, transmit 8192 to 16383. The zeroed
// rbrThr makes servicePass skip the slot's UART until register addresses are set.
void initialState(PortState& st) {
    std::memset(&st, 0, sizeof st);
    st.rxStart = 0;
    st.txStart = kRingSize;
    st.rxSize = kRingSize;
    st.txSize = kRingSize;
    st.rxRead = st.rxWrite = st.rxStart;
    st.txRead = st.txWrite = st.txStart;
    st.rxLast = st.rxStart + kRingSize - 1;
    st.txLast = st.txStart + kRingSize - 1;
}

void resetTables() {
    Driver& d = theDriver;
    d.initialised = false;
    std::memcpy(d.portTable, kInitialPorts, sizeof d.portTable);
    // -1 marks a port without a slot, because 0 is a valid slot number.
    for (auto& p : d.portMap) p = -1;
    for (auto& s : d.slots) {
        s.inUse = 0;
        s.hasSavedVector = false;
        s.savedVector = {};
        s.savedVectorIrq = -1;
        initialState(s.state);
    }
    for (int i = 0; i < kIrqCount; ++i) {
        d.irqList[i][0] = d.irqList[i][1] = -1;
        d.irqCount[i] = 0;
        d.irqWasMasked[i] = true;
        d.irqEntry[i] = {};
    }
    d.tickEntry = d.int20Entry = d.int21Entry = {};
    d.hooksInstalled = false;
    d.cleanedUp = false;
    d.previousTick = d.previousInt20 = d.previousInt21 = {};
    d.childCount = 0;
    d.inService[0] = d.inService[1] = false;
    d.tickInProgress = false;
}

void registerEntries() {
    Driver& d = theDriver;
    // Each handler captures its own irq by value, so irqEntry still gets the right number after
    // the loop has ended.
    for (int irq = 0; irq < kIrqCount; ++irq)
        d.irqEntry[irq] = pc::registerHandler("serial IRQ " + std::to_string(irq),
                                              [irq](pc::Regs&) { irqEntry(irq); });
    d.tickEntry = pc::registerHandler("serial tick", &tickHandler);
    d.int20Entry = pc::registerHandler("serial int 20h hook", &dosHook20);
    d.int21Entry = pc::registerHandler("serial int 21h hook", &dosHook21);
}

// Interrupt 15h C0h: the PS/2 models (FAh, F8h, and FCh with submodels 04h, 05h, 09h) have their
// ports at the PS/2 addresses.
bool biosSaysPs2() {
    pc::Regs r;
    r.ax = 0xC000;
    pc::intr(0x15, r);
    // Carry or a non-zero AH means the BIOS does not support this call, so ES:BX points to no
    // table to read.
    if (r.carry() || r.ah() != 0) return false;
    const uint8_t model = pc::peek(r.es, r.bx + 2);
    const uint8_t submodel = pc::peek(r.es, r.bx + 3);
    return model == 0xFA || model == 0xF8 ||
           (model == 0xFC && (submodel == 0x04 || submodel == 0x05 || submodel == 0x09));
}

}  // namespace

Driver& driver() {
    return theDriver;
}

void resetSerialDriver() {
    theDriver.initialised = false;
}

void initialiseDriver() {
    resetTables();
    registerEntries();
    theDriver.initialised = true;
    pc::atExit(&exitCleanUp);
    if (biosSaysPs2()) comUsePs2Ports();
    for (int i = 0; i < 4; ++i) {
        const uint16_t base = pc::peekWord(pc::bda::kSegment, pc::bda::kComBase + 2 * i);
        if (base != 0) theDriver.portTable[i + 1].base = base;
    }
}

bool divisorForRate(int16_t rateCode, uint16_t& divisor) {
    for (size_t i = 0; i < std::size(kRateCodes); ++i) {
        if (kRateCodes[i] != rateCode) continue;
        // The negative codes sit at indices 15 to 17: -576 is index 16, so entry 1 gives divisor
        // 2. A code missing from the table leaves divisor untouched.
        divisor = rateCode > 0 ? uint16_t(uart::kDivisorClock / uint32_t(rateCode))
                               : kHighRateDivisors[i - 15];
        return true;
    }
    return false;
}

// The first lookup that finds a UART assigns the port a slot, even if the result is then kNotOpen.
// The other errors leave the caller's slot unwritten.
StatusCode lookUp(int16_t port, bool openRequired, int& slot) {
    ensureInitialised();
    Driver& d = theDriver;
    if (port < 1 || port > kPortCount) return kBadPort;
    if (d.portMap[port] < 0) {
        int freeSlot = -1;
        for (int s = 0; s < kSlotCount && freeSlot < 0; ++s)
            if (!d.slots[s].inUse) freeSlot = s;
        if (freeSlot < 0) return kNoSlot;
        // The probe comes before the claim, so a port without a UART uses up no slot.
        if (pc::inp(d.portTable[port].base + uart::kLsr) & uart::kLsrNoUart) return kNoUart;
        d.slots[freeSlot].inUse = 1;
        d.portMap[port] = int8_t(freeSlot);
    }
    slot = d.portMap[port];
    if (openRequired && !d.slots[slot].state.open) return kNotOpen;
    return kDone;
}

}  // namespace lk::serial

namespace lk {

void comInitialize() {
    serial::ensureInitialised();
}

void comUsePs2Ports() {
    serial::ensureInitialised();
    auto& table = serial::driver().portTable;
    constexpr uint16_t kPs2Bases[] = {0x3220, 0x3228, 0x4220, 0x4228, 0x5220, 0x5228};
    // Port 3 takes 3220h and port 8 takes 5228h. Ports 1 and 2 keep their bases, and port 1 also
    // keeps its IRQ.
    for (int port = 3; port <= 8; ++port) table[port].base = kPs2Bases[port - 3];
    for (int port = 2; port <= serial::kPortCount; ++port) table[port].irq = 3;
}

}  // namespace lk
