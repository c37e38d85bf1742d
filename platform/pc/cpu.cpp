#include "platform/pc/cpu.h"

namespace pc {

// Registered routines live in a segment of their own (kHandlerSegmentBase), 16 bytes apart, so
// every one has a far pointer that can be stored in the vector table and told apart from any
// other.
FarPtr Cpu::pointerForIndex(size_t i) {
    return FarPtr{static_cast<uint16_t>(kHandlerSegmentBase + (i >> 12)),
                  static_cast<uint16_t>((i & 0x0FFF) << 4)};
}

Cpu::Cpu() = default;

void Cpu::sti() {
    interruptsOn_ = true;
    if (onInterruptsEnabled) onInterruptsEnabled();
}

void Cpu::restoreFlags(uint16_t flags) {
    if (flags & kInterruptFlag)
        sti();
    else
        cli();
}

FarPtr Cpu::registerHandler(std::string name, InterruptHandler handler) {
    // Index 0 stays unused so that no handler ever sits at a pointer that looks like offset 0.
    if (handlers_.empty()) {
        handlers_.push_back(Entry{});
        lookup_.push_back(nullptr);
    }
    FarPtr where = pointerForIndex(handlers_.size());
    handlers_.push_back(Entry{where, std::move(name), std::move(handler)});
    lookup_.push_back(handlers_.back().handler ? &handlers_.back().handler : nullptr);
    return where;
}

std::string Cpu::nameAt(FarPtr where) const {
    size_t i = 0;
    if (!indexForPointer(where, i) || i == 0 || i >= handlers_.size()) return {};
    return handlers_[i].name;
}

void Cpu::hardwareInterrupt(uint8_t vector) {
    const bool was = interruptsOn_;
    interruptsOn_ = false;
    Regs scratch;
    scratch.flags = was ? kInterruptFlag : 0;
    intr(vector, scratch);
    interruptsOn_ = was;  // IRET pops the flags as they were
}

}  // namespace pc
