// The CPU's interrupt flag, vector table and handler far pointers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/cpu.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

using pc::FarPtr;
using pc::Regs;

// Exercises a Cpu that keeps handlers behind far pointers: registerHandler hands out a pointer,
// setVector files it under an interrupt number, and intr, callFar or hardwareInterrupt runs what
// it leads to. Four tests use a bare Cpu of their own; the last goes through the pc:: calls of a
// whole machine, where reading a vector is itself an int 21h that a hook can see.
TEST(Cpu, HandlersHaveDistinctPointersAndNames) {
    pc::Cpu cpu;
    int calls = 0;
    const FarPtr a = cpu.registerHandler("first", [&](Regs&) { ++calls; });
    // The two handlers add different amounts, so a total of 10 after int 60h shows that b ran once
    // and a not at all.
    const FarPtr b = cpu.registerHandler("second", [&](Regs&) { calls += 10; });
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(cpu.nameAt(a), "first");
    EXPECT_EQ(cpu.nameAt(b), "second");
    EXPECT_EQ(cpu.handlerAt(FarPtr{0x1234, 0x5678}), nullptr);
    cpu.setVector(0x60, b);
    Regs r;
    cpu.intr(0x60, r);
    EXPECT_EQ(calls, 10);
    // A null or foreign vector is an IRET: nothing happens, the registers stay.
    r.ax = 0x1234;
    cpu.intr(0x61, r);
    cpu.setVector(0x61, FarPtr{0xF000, 0x1234});
    cpu.intr(0x61, r);
    EXPECT_EQ(r.ax, 0x1234);
    EXPECT_EQ(calls, 10);
}

TEST(Cpu, HookSavesChainsAndPutsBack) {
    pc::Cpu cpu;
    std::vector<std::string> seen;
    const FarPtr original = cpu.registerHandler("owner", [&](Regs& r) {
        seen.push_back("owner");
        r.bx = 7;
    });
    cpu.setVector(0x21, original);
    // Taken before the hook goes into the vector; read afterwards it would be the hook's own
    // pointer, and callFar would recurse without end.
    const FarPtr saved = cpu.getVector(0x21);
    const FarPtr hook = cpu.registerHandler("hook", [&](Regs& r) {
        seen.push_back("hook");
        cpu.callFar(saved, r);
    });
    cpu.setVector(0x21, hook);
    Regs r;
    cpu.intr(0x21, r);
    EXPECT_EQ(seen, (std::vector<std::string>{"hook", "owner"}));
    // The owner set BX two calls down, so the hook must pass on the caller's own Regs and not a
    // copy.
    EXPECT_EQ(r.bx, 7);
    cpu.setVector(0x21, saved);
    EXPECT_EQ(cpu.getVector(0x21), original);
    seen.clear();
    cpu.intr(0x21, r);
    EXPECT_EQ(seen, (std::vector<std::string>{"owner"}));
}

TEST(Cpu, HardwareInterruptRunsWithTheFlagClearedAndRestoresIt) {
    pc::Cpu cpu;
    // Starts true so that a handler that never ran would fail the check for false.
    bool insideFlag = true;
    cpu.setVector(0x0C, cpu.registerHandler("irq4", [&](Regs&) {
        insideFlag = cpu.interruptsEnabled();
        cpu.sti();  // a handler may re-enable; IRET puts the caller's flag back anyway
    }));
    cpu.hardwareInterrupt(0x0C);
    EXPECT_FALSE(insideFlag);
    EXPECT_TRUE(cpu.interruptsEnabled());
    cpu.cli();
    // Entered with the flag already clear: the handler's sti must not leak out, so the flag has to
    // be put back, not simply set.
    cpu.hardwareInterrupt(0x0C);
    EXPECT_FALSE(cpu.interruptsEnabled());
}

TEST(Cpu, FlagsSaveAndRestoreAndReenablingDeliversWhatIsPending) {
    pc::Cpu cpu;
    int checks = 0;
    // Counts the moments when interrupts come back on: cli and restoring 0 add nothing, restoring
    // the saved flag after cli adds one.
    cpu.onInterruptsEnabled = [&] { ++checks; };
    const uint16_t on = cpu.saveFlags();
    EXPECT_EQ(on, pc::kInterruptFlag);
    cpu.cli();
    EXPECT_EQ(cpu.saveFlags(), 0);
    EXPECT_EQ(checks, 0);
    cpu.restoreFlags(on);
    EXPECT_TRUE(cpu.interruptsEnabled());
    EXPECT_EQ(checks, 1);
    cpu.restoreFlags(0);
    EXPECT_FALSE(cpu.interruptsEnabled());
    EXPECT_EQ(checks, 1);
}

class CpuThroughDos : public testworld::TestWorld {};

TEST_F(CpuThroughDos, VectorsThroughInt21AreSeenByAHookOnInt21) {
    int hooked = 0;
    const FarPtr dos = pc::getVector(0x21);
    const FarPtr hook = pc::registerHandler("spy", [&](Regs& r) {
        ++hooked;
        pc::callFar(dos, r);
    });
    pc::setVector(0x21, hook);
    EXPECT_EQ(pcm().cpu().getVector(0x21), hook);
    const FarPtr tick = pc::getVector(0x1C);
    // Exactly one: the hook saw pc::getVector, while the read straight from the Cpu above it
    // bypasses int 21h.
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(tick, pcm().cpu().getVector(0x1C));
    pc::setVector(0x21, dos);
    EXPECT_EQ(pcm().cpu().getVector(0x21), dos);
}

}  // namespace
