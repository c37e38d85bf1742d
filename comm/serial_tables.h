#pragma once
// The serial driver's static tables, shared by its parts (the operations in serial.cpp, the
// interrupt side in serial_service.cpp, the hooks and clean-up in serial_hooks.cpp). Nothing is
// allocated while the program runs: two PortStates with 16 KB of rings each.
//
// Concurrency: the door side and the interrupt side share only the rings, their counts and the
// last modem status. Each ring has one producer and one consumer, each index is written by one
// side, and a count changes in one step that no interrupt can split (interrupts are taken only at
// a port access, a platform call or a re-enable, never inside `++count`).
#include <cstdint>

#include "comm/serial.h"
#include "platform/runtime/pc.h"

namespace lk::serial {

constexpr int kPortCount = 16;
constexpr int kSlotCount = 2;
constexpr int kIrqCount = 16;
constexpr uint16_t kRingSize = 8192;
constexpr int16_t kReceiveCap = 1024;
constexpr uint16_t kOpenWaitTicks = 18;
// The drain at open also stops after this many passes: with interrupts off, or a clock that does
// not move, no tick would ever end it.
constexpr int kOpenDrainPasses = 4096;

// Status codes.
constexpr StatusCode kDone = 0;
constexpr StatusCode kBadPort = -1;
constexpr StatusCode kBadRate = -2;
constexpr StatusCode kBadParity = -3;
constexpr StatusCode kBadStopBits = -4;
constexpr StatusCode kBadDataBits = -5;
constexpr StatusCode kNotOpen = -7;
constexpr StatusCode kNoRoom = -8;
constexpr StatusCode kNoUart = -9;
constexpr StatusCode kBadIrq = -14;
constexpr StatusCode kNoSlot = -26;
constexpr StatusCode kStillOpen = -27;

struct PortTableEntry {
    uint16_t base = 0;
    int16_t irq = 0;
};

// The per-slot record, fields in the driver's documented order.
struct PortState {
    uint16_t txRead;   // written only by the service pass
    uint16_t txWrite;  // written only by comSend
    uint16_t rxRead;   // written only by comReceive
    uint16_t rxWrite;  // written only by the service pass
    int16_t irq;
    uint16_t openWait;           // ticks, counted while opening
    uint16_t ticksSinceService;  // ticks, zeroed by every service pass
    int16_t stallCountdown;      // non-zero: ticks until the next transmit kick
    uint16_t rbrThr, ierDlm, iir, lcr, mcr, lsr, msr;  // register addresses; 0 until first open
    uint16_t bytesSent;
    int16_t txCount;
    int16_t rxCount;
    uint16_t rxLast, txLast;  // ring start + size - 1
    int16_t rateCode;
    uint8_t suspended;
    uint8_t savedDll, savedDlm, savedIer, savedLcr,
        savedMcr;  // the UART as the latest open found it
    uint8_t open;
    uint8_t parity, dataBits, stopBits;
    uint8_t ctsFlow;
    uint8_t lastLsr, lastMsr;
    // The receive ring was full: the byte is left in RBR and the receive interrupt is off until
    // comReceive makes room, so what the caller sends next waits in the line, not dropped.
    uint8_t rxHeld;
    uint8_t rings[2 * kRingSize];  // receive ring, then transmit ring; indices point into it
    uint16_t rxStart, txStart, rxSize, txSize;
};

struct PortSlot {
    uint8_t inUse;  // assigned to some port
    bool hasSavedVector;
    pc::FarPtr savedVector;  // the IRQ's vector before the slot's first open
    int16_t savedVectorIrq;  // the IRQ it belongs to
    PortState state;
};

struct Driver {
    bool initialised;
    PortTableEntry portTable[kPortCount + 1];  // 1..16
    int8_t portMap[kPortCount + 1];            // slot per port, -1 none
    PortSlot slots[kSlotCount];
    int8_t irqList[kIrqCount][kSlotCount];  // slots served per IRQ, in the order they were opened
    uint8_t irqCount[kIrqCount];
    bool irqWasMasked[kIrqCount];  // the controller's mask bit found when the IRQ's first slot
                                   // opened

    // Entry points, registered once per machine.
    pc::FarPtr irqEntry[kIrqCount];
    pc::FarPtr tickEntry, int20Entry, int21Entry;

    bool hooksInstalled;
    bool cleanedUp;
    pc::FarPtr previousTick, previousInt20, previousInt21;
    uint16_t childCount;

    bool inService[kSlotCount];  // a service pass on that slot is running
    bool tickInProgress;
};

Driver& driver();
void initialiseDriver();
// The driver as a new program finds it: the tables are set up again at the next operation.
void resetSerialDriver();
// First-use initialisation. Inline: every operation starts here.
inline void ensureInitialised() {
    if (!driver().initialised) initialiseDriver();
}
// The port lookup: -1, -26, -9 or -7 (when open is required), else 0 and the slot.
StatusCode lookUp(int16_t port, bool openRequired, int& slot);
// Rate code to divisor; false when the code is not in the rate table.
bool divisorForRate(int16_t rateCode, uint16_t& divisor);

// The interrupt side.
void servicePass(int slot);
void transmitKick(int slot);
void irqEntry(int irq);
void tickHandler(pc::Regs& regs);

// Hooks and clean-up.
void dosHook21(pc::Regs& regs);
void dosHook20(pc::Regs& regs);
void exitCleanUp();
uint8_t vectorForIrq(int irq);
// IRQ mask bit at the 8259: true when it is set (masked).
bool irqMasked(int irq);
void setIrqMasked(int irq, bool masked);
// The UART back to what the latest open found.
void restoreUart(const PortState& st);
// A short pause between UART writes, for the bus recovery time.
void ioDelay();

}  // namespace lk::serial
