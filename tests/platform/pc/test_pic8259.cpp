// The 8259 pair: masks as the BIOS leaves them, edge-triggered requests, priorities, nesting,
// EOI and the cascade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/pic8259.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

using pc::Regs;

class Pic : public testworld::TestWorld {
  protected:
    // Records each IRQ's handler entry; EOI only when asked.
    void hook(int irq, bool sendEoi, std::function<void()> inside = {}) {
        const uint8_t vector = irq < 8 ? uint8_t(0x08 + irq) : uint8_t(0x70 + irq - 8);
        pcm().cpu().setVector(vector, pc::registerHandler("irq", [=, this](Regs&) {
                                  order.push_back(irq);
                                  if (inside) inside();
                                  if (sendEoi) {
                                      if (irq >= 8) pc::outp(0xA0, 0x20);
                                      pc::outp(0x20, 0x20);
                                  }
                              }));
    }
    void raise(int irq) {
        pcm().pic().setIrqLevel(irq, false);
        pcm().pic().setIrqLevel(irq, true);
    }
    std::vector<int> order;
};

TEST_F(Pic, MasksAsTheBiosLeavesThem) {
    EXPECT_EQ(pc::inp(0x21), pc::Pic8259Pair::kMasterMaskAtBoot);
    EXPECT_EQ(pc::inp(0xA1), pc::Pic8259Pair::kSlaveMaskAtBoot);
    for (int irq : {0, 1, 2}) EXPECT_FALSE(pcm().pic().masked(irq)) << irq;
    for (int irq : {3, 4, 5, 7}) EXPECT_TRUE(pcm().pic().masked(irq)) << irq;
}

TEST_F(Pic, MaskedRequestWaitsInIrrUntilUnmasked) {
    hook(4, true);
    raise(4);
    pc::inp(0x80);
    EXPECT_TRUE(order.empty());
    pc::outp(0x20, 0x0A);  // OCW3: read IRR
    EXPECT_EQ(pc::inp(0x20) & 0x10, 0x10);
    pc::outp(0x21, pc::inp(0x21) & ~0x10);
    EXPECT_EQ(order, std::vector<int>{4});
    EXPECT_EQ(pc::inp(0x20) & 0x10, 0);
}

TEST_F(Pic, EdgeTriggeredLevelHeldHighInterruptsOnce) {
    hook(3, true);
    pc::outp(0x21, pc::inp(0x21) & ~0x08);
    raise(3);
    pc::inp(0x80);
    pc::inp(0x80);
    EXPECT_EQ(order, std::vector<int>{3});
    pcm().pic().setIrqLevel(3, false);
    pcm().pic().setIrqLevel(3, true);
    pc::inp(0x80);
    EXPECT_EQ(order, (std::vector<int>{3, 3}));
}

TEST_F(Pic, InterruptFlagHoldsRequestsBack) {
    hook(4, true);
    pc::outp(0x21, pc::inp(0x21) & ~0x10);
    pc::disableInterrupts();
    raise(4);
    pc::inp(0x80);
    EXPECT_TRUE(order.empty());
    pc::enableInterrupts();
    EXPECT_EQ(order, std::vector<int>{4});
}

TEST_F(Pic, PrioritiesAndNesting) {
    pc::outp(0x21, pc::inp(0x21) & ~0x38);  // IRQ 3, 4, 5 open
    // IRQ 4 does not end its interrupt: lower priorities wait, higher ones nest once it
    // re-enables interrupts.
    hook(4, false, [this] {
        raise(5);
        raise(3);
        pc::enableInterrupts();
        pc::disableInterrupts();
    });
    hook(3, true);
    hook(5, true);
    pc::disableInterrupts();
    raise(5);
    raise(4);
    pc::enableInterrupts();
    EXPECT_EQ(order, (std::vector<int>{4, 3}));
    EXPECT_TRUE(pcm().pic().inService(4));
    EXPECT_TRUE(pcm().pic().requested(5));
    pc::outp(0x20, 0x20);  // the EOI IRQ 4 owed: 5 goes through
    EXPECT_EQ(order, (std::vector<int>{4, 3, 5}));
    EXPECT_FALSE(pcm().pic().inService(5));
}

TEST_F(Pic, SlaveIrqComesThroughTheCascadeAfterIrq1AndBeforeIrq3) {
    pc::outp(0x21, pc::inp(0x21) & ~0x0A);  // IRQ 1 and 3; cascade already open
    pc::outp(0xA1, pc::inp(0xA1) & ~0x04);  // IRQ 10
    hook(1, true);
    hook(3, true);
    hook(10, true);
    pc::disableInterrupts();
    raise(3);
    raise(10);
    raise(1);
    pc::enableInterrupts();
    EXPECT_EQ(order, (std::vector<int>{1, 10, 3}));
    EXPECT_EQ(pcm().pic().slave().isr(), 0);
    EXPECT_EQ(pcm().pic().master().isr(), 0);
    // The slave's vector base is 70h: IRQ 10 is 72h.
    EXPECT_EQ(pcm().pic().slave().vectorBase(), 0x70);
}

TEST_F(Pic, IsrReadBackAndSpecificEoi) {
    pc::outp(0x21, pc::inp(0x21) & ~0x10);
    hook(4, false);
    raise(4);
    pc::inp(0x80);
    pc::outp(0x20, 0x0B);  // OCW3: read ISR
    EXPECT_EQ(pc::inp(0x20), 0x10);
    pc::outp(0x20, 0x64);  // specific EOI for IRQ 4
    EXPECT_EQ(pc::inp(0x20), 0x00);
}

TEST_F(Pic, ReinitialisationKeepsVectorBaseFromIcw2) {
    pc::outp(0x20, 0x11);
    pc::outp(0x21, 0x08);
    pc::outp(0x21, 0x04);
    pc::outp(0x21, 0x01);
    pc::outp(0x21, 0xFE);  // OCW1 afterwards: only the timer
    EXPECT_EQ(pcm().pic().master().vectorBase(), 0x08);
    EXPECT_EQ(pc::inp(0x21), 0xFE);
}

}  // namespace
