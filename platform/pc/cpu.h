#pragma once
// The 8086 as the door sees it: the interrupt flag, the 256 vectors of far pointers and software
// interrupts with a register set. Handlers are plain C++ functions registered under far pointers
// of their own, so a vector can be read, saved, chained to, compared and put back as on DOS.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace pc {

struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;
    bool isNull() const { return segment == 0 && offset == 0; }
    friend bool operator==(FarPtr, FarPtr) = default;
};

constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kZeroFlag = 0x0040;
constexpr uint16_t kInterruptFlag = 0x0200;

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
    uint16_t flags = 0;

    uint8_t al() const { return ax & 0xFF; }
    uint8_t ah() const { return ax >> 8; }
    uint8_t bl() const { return bx & 0xFF; }
    uint8_t bh() const { return bx >> 8; }
    uint8_t cl() const { return cx & 0xFF; }
    uint8_t ch() const { return cx >> 8; }
    uint8_t dl() const { return dx & 0xFF; }
    uint8_t dh() const { return dx >> 8; }
    void setAl(uint8_t v) { ax = (ax & 0xFF00) | v; }
    void setAh(uint8_t v) { ax = (ax & 0x00FF) | (v << 8); }
    void setBl(uint8_t v) { bx = (bx & 0xFF00) | v; }
    void setBh(uint8_t v) { bx = (bx & 0x00FF) | (v << 8); }
    void setCl(uint8_t v) { cx = (cx & 0xFF00) | v; }
    void setCh(uint8_t v) { cx = (cx & 0x00FF) | (v << 8); }
    void setDl(uint8_t v) { dx = (dx & 0xFF00) | v; }
    void setDh(uint8_t v) { dx = (dx & 0x00FF) | (v << 8); }
    bool carry() const { return flags & kCarryFlag; }
    void setCarry(bool on) { flags = on ? (flags | kCarryFlag) : (flags & ~kCarryFlag); }
    // DOS convention: carry set and AX = error code.
    void fail(uint16_t dosError) {
        setCarry(true);
        ax = dosError;
    }
    void succeed() { setCarry(false); }
};

// An interrupt handler. Software interrupts pass the caller's registers; hardware ones a scratch
// set.
using InterruptHandler = std::function<void(Regs&)>;

class Cpu {
  public:
    Cpu();

    // The interrupt flag. sti() and restoreFlags() that turn it on deliver what is pending.
    void cli() { interruptsOn_ = false; }
    void sti();
    bool interruptsEnabled() const { return interruptsOn_; }
    uint16_t saveFlags() const { return interruptsOn_ ? kInterruptFlag : 0; }
    void restoreFlags(uint16_t flags);

    // Registers a C++ routine and gives it a far pointer of its own (a new one per call).
    FarPtr registerHandler(std::string name, InterruptHandler handler);
    // The routine at a far pointer; empty when none is registered there.
    const InterruptHandler* handlerAt(FarPtr where) const {
        size_t i = 0;
        return indexForPointer(where, i) && i < lookup_.size() ? lookup_[i] : nullptr;
    }
    std::string nameAt(FarPtr where) const;

    FarPtr getVector(uint8_t n) const { return vectors_[n]; }
    void setVector(uint8_t n, FarPtr where) { vectors_[n] = where; }

    // Software interrupt: calls whatever vector n holds (a null or unknown vector is an IRET).
    // The interrupt flag is left as it is, as though every handler began with STI, as the DOS
    // and BIOS handlers do.
    // Inline: every DOS call of the program comes this way.
    void intr(uint8_t n, Regs& regs) { callFar(vectors_[n], regs); }
    // Far call to a handler, as a hooking routine chains to the previous owner of a vector.
    void callFar(FarPtr where, Regs& regs) {
        if (const InterruptHandler* h = handlerAt(where)) (*h)(regs);  // nothing there: an IRET
    }
    // Hardware interrupt entry: flag cleared inside, restored after, as INT does and IRET undoes.
    void hardwareInterrupt(uint8_t vector);

    // Set by the machine: called where interrupts become deliverable (sti, restoreFlags).
    std::function<void()> onInterruptsEnabled;

  private:
    static constexpr uint16_t kHandlerSegmentBase = 0xE000;
    static FarPtr pointerForIndex(size_t i);
    // Inline: handlerAt() asks it on every interrupt.
    static bool indexForPointer(FarPtr p, size_t& i) {
        if (p.segment < kHandlerSegmentBase || (p.offset & 0x0F) != 0) return false;
        i = (size_t(p.segment - kHandlerSegmentBase) << 12) | (p.offset >> 4);
        return true;
    }
    struct Entry {
        FarPtr where;
        std::string name;
        InterruptHandler handler;
    };
    bool interruptsOn_ = true;
    std::array<FarPtr, 256> vectors_{};
    std::deque<Entry> handlers_;  // stable addresses: a running handler may register more
    std::vector<const InterruptHandler*> lookup_;  // by index, null where none is registered
};

}  // namespace pc
