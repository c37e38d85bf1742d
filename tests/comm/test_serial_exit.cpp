// What the driver takes over and gives back: the exit clean-up whichever way the program ends, the
// DOS hooks with the child counter and the swallowed 251Ch, the first-use initialisation.
#include <gtest/gtest.h>

#include "comm/serial.h"
#include "tests/comm/test_serial_fixture.h"

namespace {

using serialtest::kCom1;
using serialtest::SerialDriver;
using namespace uart;

// Runs the serial driver on a simulated PC and checks that UART registers, interrupt masks and
// vectors come back as they were. The exit tests take snapshots before the driver opens a port and
// compare them, field by field, after the program has ended. The hook tests issue DOS calls
// through int 21h, two of them with a handler placed under the driver's own so that a child can be
// played. The port table tests plant BIOS data before their first driver call, because that call
// sets the table up.
struct UartState {
    uint8_t mcr, ier, lcr, dll, dlm;
    friend bool operator==(const UartState&, const UartState&) = default;
};

UartState readUart(uint16_t base) {
    UartState s{};
    s.mcr = pc::inp(base + kMcr);
    s.ier = pc::inp(base + kIer);
    s.lcr = pc::inp(base + kLcr);
    // DLAB turns the data and interrupt-enable addresses into the divisor latch. IER therefore has
    // to be read before this write, and LCR put back afterwards, or an open port would lose its
    // normal registers.
    pc::outp(base + kLcr, s.lcr | kLcrDlab);
    s.dll = pc::inp(base + kDll);
    s.dlm = pc::inp(base + kDlm);
    pc::outp(base + kLcr, s.lcr);
    return s;
}

// The UART as another program left it: 300 bit/s 7E1, DTR and OUT1 up, receive interrupt on.
void leaveUartAsFound(uint16_t base) {
    pc::outp(base + kLcr, kLcrDlab);
    // The divisor is 0180h = 384, and 115200 / 384 = 300 bit/s.
    pc::outp(base + kDll, 0x80);
    pc::outp(base + kDlm, 0x01);
    // 1Ah selects 7 data bits, even parity and one stop bit. Its top bit is clear, which closes
    // the divisor latch; it must come before the IER write, which would otherwise change the
    // divisor's high byte.
    pc::outp(base + kLcr, 0x1A);
    pc::outp(base + kIer, kIerReceivedData);
    pc::outp(base + kMcr, kMcrDtr | kMcrOut1);
}

// The first two ways end in a ProcessExit exception; the third runs the exit hooks directly and
// returns normally.
enum class WayOut { Terminate4Ch, Interrupt20h, EndRoutines };

class ExitCleanUp : public SerialDriver, public ::testing::WithParamInterface<WayOut> {};

TEST_P(ExitCleanUp, LeavesUartControllerAndVectorsAsFound) {
    auto com2 = fit(0x2F8, 10);  // a port on the slave controller too
    leaveUartAsFound(kCom1);
    leaveUartAsFound(0x2F8);
    const UartState com1Before = readUart(kCom1), com2Before = readUart(0x2F8);
    const uint8_t masterMask = pc::inp(0x21), slaveMask = pc::inp(0xA1);
    const auto vectorsBefore = vectors();

    // The table entry must name the address and IRQ of the UART fitted above before the port is
    // opened, or its interrupts would not reach the driver.
    ASSERT_EQ(lk::comSetPortAddress(2, 0x2F8, 10), 0);
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comOpen(2, -1152, 2, 1, 7), 0);
    lk::comSetCtsFlow(1, 1);
    ASSERT_EQ(lk::comSend(1, "bye"), 0);
    // These two checks prove that opening the ports changed something; without them the
    // comparisons at the end could pass with nothing restored.
    ASSERT_NE(vectors(), vectorsBefore);
    ASSERT_NE(readUart(kCom1), com1Before);

    switch (GetParam()) {
        case WayOut::Terminate4Ch:
            EXPECT_THROW(pc::exitProcess(0), pc::ProcessExit);
            break;
        case WayOut::Interrupt20h: {
            pc::Regs r;
            EXPECT_THROW(pc::intr(0x20, r), pc::ProcessExit);
            break;
        }
        case WayOut::EndRoutines:
            pcm().runExitHooks();
            break;
    }
    EXPECT_EQ(readUart(kCom1), com1Before);
    EXPECT_EQ(readUart(0x2F8), com2Before);
    // IRQ 10 reaches the processor through the master's input 2, mask bit 04h. A mask of FCh
    // before the open is thus expected as F8h afterwards, while the bit for IRQ 4 must be back as
    // found.
    EXPECT_EQ(pc::inp(0x21), masterMask & ~0x04) << "only the cascade input stays open";
    EXPECT_EQ(pc::inp(0xA1), slaveMask);
    EXPECT_EQ(vectors(), vectorsBefore);
    EXPECT_EQ(line->sent(), "bye");
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ExitCleanUp,
                         ::testing::Values(WayOut::Terminate4Ch, WayOut::Interrupt20h,
                                           WayOut::EndRoutines));

TEST_F(SerialDriver, CleanUpTwiceFindsNothingToDoAndThePortsAreFreeAfterIt) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    pcm().runExitHooks();
    // The state after the first clean-up is the baseline: a second one that wrote saved values
    // again or unhooked twice would show up against it.
    const auto after = vectors();
    const UartState uartAfter = readUart(kCom1);
    pc::Regs r;
    r.ax = 0x4C00;
    EXPECT_THROW(pc::intr(0x21, r), pc::ProcessExit);
    EXPECT_EQ(vectors(), after);
    EXPECT_EQ(readUart(kCom1), uartAfter);
    int16_t n = 0;
    EXPECT_EQ(lk::comRxCount(1, n), -7) << "the clean-up closed and unassigned the port";
}

TEST_F(SerialDriver, TheTickVectorCannotBeTakenWhileHooked) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    const pc::FarPtr ours = pcm().cpu().getVector(0x1C);
    pc::Regs r;
    r.ax = 0x251C;
    r.ds = 0x1234;
    r.dx = 0x5678;
    // Carry is set beforehand, so finding it clear shows that the call was answered and not merely
    // left alone.
    r.flags = pc::kCarryFlag;
    pc::intr(0x21, r);
    EXPECT_FALSE(r.carry()) << "answered as done";
    EXPECT_EQ(pcm().cpu().getVector(0x1C), ours);
    pc::setVector(0x1D, {0x1111, 0x2222});
    EXPECT_EQ(pcm().cpu().getVector(0x1D), (pc::FarPtr{0x1111, 0x2222}))
        << "other vectors go through";

    pcm().runExitHooks();
    // DS:DX still hold 1234:5678 from the swallowed call; with the hooks gone the same request now
    // takes effect.
    r.ax = 0x251C;
    pc::intr(0x21, r);
    EXPECT_EQ(pcm().cpu().getVector(0x1C), (pc::FarPtr{0x1234, 0x5678}));
}

// A child program run through DOS: the hooks see its 251Ch and its terminate. The DOS under the
// hooks is a stand-in that runs the "child" inside the exec call.
TEST_F(SerialDriver, AChildProgramMayTakeTheTickAndItsEndIsNotTheProgramsEnd) {
    const pc::FarPtr dos = pcm().cpu().getVector(0x21);
    bool inChild = false;
    const pc::FarPtr standIn = pc::registerHandler("stand-in DOS", [&](pc::Regs& r) {
        if (r.ax == 0x4B00) {
            inChild = true;
            pc::Regs child;
            child.ax = 0x251C;
            child.ds = 0x4000;
            child.dx = 0x0010;
            // This nested call enters at the top of the int 21h chain, so the driver's hook sees
            // it first and then passes it down to this same handler, which hands it to the old
            // DOS.
            pc::intr(0x21, child);  // the child sets its own tick handler
            child.ax = 0x4C00;
            pc::intr(0x21, child);  // and ends
            inChild = false;
            r.succeed();
            return;
        }
        // Passing this on would raise ProcessExit from the DOS below and end the exec call early.
        if (inChild && r.ah() == 0x4C) return;  // the child's end, not ours
        pc::callFar(dos, r);
    });
    pcm().cpu().setVector(0x21, standIn);
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    const pc::FarPtr irqEntry = pcm().cpu().getVector(0x0C);

    pc::Regs exec;
    exec.ax = 0x4B00;
    pc::intr(0x21, exec);
    EXPECT_EQ(pcm().cpu().getVector(0x1C), (pc::FarPtr{0x4000, 0x0010})) << "passed on in a child";
    EXPECT_EQ(pcm().cpu().getVector(0x0C), irqEntry) << "the child's end ran no clean-up";
    line->feed("still here");
    deliver(*line);
    EXPECT_EQ(receive(100), "still here");

    pc::Regs r;
    r.ax = 0x251C;
    r.ds = 0x5000;
    pc::intr(0x21, r);
    EXPECT_EQ(pcm().cpu().getVector(0x1C), (pc::FarPtr{0x4000, 0x0010}))
        << "back in the door, 251Ch is swallowed again";
}

// A child run on the host never calls the door's int 21h: its end is the exec call returning.
TEST_F(SerialDriver, AChildThatEndsUnseenStillLeavesTheDoorHooked) {
    const pc::FarPtr dos = pcm().cpu().getVector(0x21);
    const pc::FarPtr standIn = pc::registerHandler("stand-in DOS", [&](pc::Regs& r) {
        // Succeeds without any 4Ch call. If only a terminate call ended the child, the driver
        // would go on passing 251Ch through and would take the door's own exit for the child's.
        if (r.ax == 0x4B00) return r.succeed();
        pc::callFar(dos, r);
    });
    pcm().cpu().setVector(0x21, standIn);
    const pc::FarPtr original = pcm().cpu().getVector(0x0C);
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    pc::Regs exec;
    exec.ax = 0x4B00;
    pc::intr(0x21, exec);
    const pc::FarPtr tick = pcm().cpu().getVector(0x1C);
    pc::Regs r;
    r.ax = 0x251C;
    r.ds = 0x5000;
    pc::intr(0x21, r);
    EXPECT_EQ(pcm().cpu().getVector(0x1C), tick) << "no child is running any more";
    EXPECT_THROW(pc::exitProcess(0), pc::ProcessExit);
    EXPECT_EQ(pcm().cpu().getVector(0x0C), original) << "the door's own end cleaned up";
}

TEST_F(SerialDriver, ADriverOfAnEarlierMachineIsForgotten) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    build(pc::Adapter::Vga, "");
    int16_t n = 0;
    EXPECT_EQ(lk::comRxCount(1, n), -9) << "no UART on the new machine, nothing open";
    // A fitted UART changes the answer from -9 to -7: the port exists again, but the open made on
    // the earlier machine does not count.
    line = fit(kCom1, 4);
    EXPECT_EQ(lk::comRxCount(1, n), -7);
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
}

// What the faked int 15h reports, and in ps2 the layout expected from it; supported = false makes
// the call fail.
struct ModelCase {
    bool supported;
    uint8_t model, submodel;
    bool ps2;
};

class Ps2Detection : public SerialDriver, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(Ps2Detection, TheSystemConfigurationChoosesThePortLayout) {
    const ModelCase c = GetParam();
    // The configuration table int 15h, AH=C0h points to: a length word, then the model and
    // submodel bytes.
    pc::pokeWord(0x0F00, 0, 8);
    pc::poke(0x0F00, 2, c.model);
    pc::poke(0x0F00, 3, c.submodel);
    pcm().cpu().setVector(0x15, pc::registerHandler("test system", [c](pc::Regs& r) {
                              if (r.ah() != 0xC0 || !c.supported) {
                                  r.setAh(0x86);
                                  r.setCarry(true);
                                  return;
                              }
                              r.setAh(0);
                              r.setCarry(false);
                              r.es = 0x0F00;
                              r.bx = 0;
                          }));
    uint16_t base = 0;
    int16_t irq = 0;
    // The first driver call here, so the table and the handler have to be in place by now.
    ASSERT_EQ(lk::comGetPortAddress(5, base, irq), 0);
    EXPECT_EQ(base, c.ps2 ? 0x4220 : 0x3F8);
    EXPECT_EQ(irq, c.ps2 ? 3 : 4);
    ASSERT_EQ(lk::comGetPortAddress(8, base, irq), 0);
    EXPECT_EQ(base, c.ps2 ? 0x5228 : 0x2E8);
    EXPECT_EQ(irq, c.ps2 ? 3 : 4);
    ASSERT_EQ(lk::comGetPortAddress(4, base, irq), 0);
    EXPECT_EQ(base, 0x2E8) << "the BIOS words are copied after the layout";
    ASSERT_EQ(lk::comGetPortAddress(1, base, irq), 0);
    EXPECT_EQ(irq, 4) << "port 1 keeps IRQ 4";
}

// Model FCh is decided by its submodel: 04h, 05h and 09h give the PS/2 layout, 01h does not. The
// last case has a PS/2 model byte but a failing call, so the plain layout must stay.
INSTANTIATE_TEST_SUITE_P(
    Models, Ps2Detection,
    ::testing::Values(ModelCase{true, 0xFA, 0, true}, ModelCase{true, 0xF8, 0, true},
                      ModelCase{true, 0xFC, 0x04, true}, ModelCase{true, 0xFC, 0x05, true},
                      ModelCase{true, 0xFC, 0x09, true}, ModelCase{true, 0xFC, 0x01, false},
                      ModelCase{true, 0xFB, 0x00, false}, ModelCase{false, 0xFA, 0, false}));

TEST_F(SerialDriver, BiosAddressesAreCopiedOnceAndThePs2LayoutAfterThemStays) {
    pc::pokeWord(0x40, 4, 0x3E0);  // COM3
    pc::pokeWord(0x40, 6, 0);      // no COM4
    lk::comInitialize();           // the local windows' first use
    uint16_t base = 0;
    int16_t irq = 0;
    lk::comGetPortAddress(3, base, irq);
    EXPECT_EQ(base, 0x3E0);
    lk::comGetPortAddress(4, base, irq);
    EXPECT_EQ(base, 0x2E8) << "a zero BIOS word keeps the table's address";
    lk::comUsePs2Ports();  // the configuration's PS2 option
    // Called only to give the driver another chance to copy the BIOS words; a second copy would
    // turn port 3 back from 3220h to 3E0h. The count put in irq is overwritten by the next call.
    lk::comRxCount(1, irq);
    lk::comGetPortAddress(3, base, irq);
    EXPECT_EQ(base, 0x3220);
    EXPECT_EQ(irq, 3);
}

}  // namespace
