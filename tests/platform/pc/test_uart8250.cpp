// The 8250 register model, driven through the port bus as a DOS program drives it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/host/line_endpoint.h"
#include "platform/pc/machine.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"
#include "platform/pc/uart_registers.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace uart;
// Plays both sides of one serial port: the tests act as the DOS program through register reads and
// writes at kBase, and as the far end through a MemoryEndpoint. Bytes fed to the line reach RBR
// when the machine is polled, and bytes written to THR turn up in sent(). Line and modem changes
// show in LSR, MSR and IIR, and reach the 8259 only while OUT2 is set. The line is attached at the
// first register access, so several tests read LSR before they change anything on it.
constexpr uint16_t kBase = 0x3F8;
// The usual partner of port 3F8h on a PC, COM1.
constexpr int kIrq = 4;

class UartModel : public testworld::TestWorld {
  protected:
    // The base SetUp has to come first, as it provides the machine the UART is fitted to.
    void SetUp() override {
        TestWorld::SetUp();
        line = std::make_shared<pc::MemoryEndpoint>();
        uart = &pcm().fitUart(kBase, kIrq, line);
    }
    // Reads have side effects: RBR gives up its byte, LSR drops its error bits, MSR its deltas,
    // and IIR a THR empty it is showing. An extra read in a test therefore changes what the next
    // one sees.
    uint8_t in(uint16_t reg) { return pc::inp(kBase + reg); }
    void out(uint16_t reg, uint8_t v) { pc::outp(kBase + reg, v); }
    // A machine poll: the UART moves host bytes and refreshes its modem status.
    void service() { pcm().poll(); }

    // Shared with the fitted UART, so that a test can act as the far end while the UART uses the
    // same line.
    std::shared_ptr<pc::MemoryEndpoint> line;
    // The UART from SetUp. Fitting another one at kBase replaces it, so this pointer must not be
    // used after that.
    pc::Uart8250* uart = nullptr;
};

// A sleeping machine wakes for the caller's bytes only while the driver can take them: with a
// byte left in RBR and the receive interrupt off, what waits in the line is no reason to wake.
TEST_F(UartModel, ByteHeldInRbrWithReceiveInterruptOffIsNoReasonToWake) {
    // Asks the UART what it would sleep on and looks for a descriptor that waits for input.
    const auto wakesForInput = [&] {
        std::vector<struct pollfd> fds;
        uart->addPollFds(fds);
        for (const pollfd& p : fds)
            if (p.events & POLLIN) return true;
        return false;
    };
    out(kIer, kIerAll);
    line->feed("ab");
    service();
    ASSERT_TRUE(in(kLsr)&kLsrDataReady);
    EXPECT_TRUE(wakesForInput()) << "the receive interrupt is on: the driver reads RBR soon";
    // Now 'a' sits in RBR with nothing to make the driver fetch it, while 'b' waits in the line:
    // waking for 'b' would achieve nothing.
    out(kIer, kIerAll & ~kIerReceivedData);
    EXPECT_FALSE(wakesForInput());
    EXPECT_EQ(in(kRbr), 'a');
    service();
    EXPECT_EQ(in(kRbr), 'b');
    EXPECT_FALSE(wakesForInput()) << "nothing more waits";
    line->feed("c");
    EXPECT_TRUE(wakesForInput()) << "RBR is free: the next byte may come";
}

TEST_F(UartModel, InterruptIdentificationFollowsPrioritiesAndClearingRules) {
    in(kLsr);              // attach the line before its state changes
    // feedWire does not wait for RBR to be free as feed does, so 'b' takes the place of 'a' and
    // sets the overrun bit.
    line->feedWire("ab");  // the second byte overruns the unread first
    service();
    service();
    line->setCts(false);
    service();
    out(kIer, kIerAll);  // THR is empty: enabling its interrupt raises it

    // Four conditions stand at once, and IIR shows only the highest: line status, then received
    // data, THR empty and modem status. Each one has to be cleared in its own way before the next
    // appears, so the order of reads below matters.
    EXPECT_EQ(in(kIir), kIirLineStatus);
    EXPECT_EQ(in(kIir), kIirLineStatus) << "reading IIR does not clear a line status condition";
    const uint8_t lsr = in(kLsr);
    EXPECT_TRUE(lsr & kLsrOverrun);
    EXPECT_TRUE(lsr & kLsrDataReady);
    EXPECT_FALSE(in(kLsr)&kLsrOverrun) << "reading LSR clears the error bits";

    EXPECT_EQ(in(kIir), kIirReceivedData);
    EXPECT_EQ(in(kRbr), 'b');
    EXPECT_EQ(in(kIir), kIirThrEmpty);  // reading IIR while it shows THR empty clears that
    EXPECT_EQ(in(kIir), kIirModemStatus);
    const uint8_t msr = in(kMsr);
    EXPECT_TRUE(msr & kMsrDeltaCts);
    EXPECT_FALSE(msr & kMsrCts);
    EXPECT_EQ(in(kMsr)&kMsrDeltaMask, 0) << "reading MSR clears the delta bits";
    EXPECT_EQ(in(kIir), kIirNonePending);
}

TEST_F(UartModel, DisabledConditionsRaiseNoInterrupt) {
    in(kLsr);
    line->feed("x");
    line->setDcd(false);
    service();
    // Only received data is enabled, though the DCD change and the empty THR are there as well.
    out(kIer, kIerReceivedData);
    EXPECT_EQ(in(kIir), kIirReceivedData);
    in(kRbr);
    EXPECT_EQ(in(kIir), kIirNonePending) << "modem status and THR empty are not enabled";
    EXPECT_TRUE(in(kMsr)&kMsrDeltaDcd) << "the delta is kept though no interrupt was raised";
}

TEST_F(UartModel, ThrWriteClearsThrEmptyAndHostBackPressureKeepsThrBusy) {
    out(kIer, kIerThrEmpty);
    EXPECT_EQ(in(kIir), kIirThrEmpty);
    // Room for a single byte: 'A' leaves at once and uses it up, so 'B' has to stay in THR.
    line->setHostRoom(1);
    out(kThr, 'A');
    EXPECT_EQ(line->sent(), "A");
    EXPECT_EQ(in(kIir), kIirThrEmpty) << "the byte went to the host: THR empty again";
    out(kThr, 'B');  // the host is full
    EXPECT_EQ(in(kLsr) & (kLsrThrEmpty | kLsrTransmitterEmpty), 0);
    EXPECT_EQ(in(kIir), kIirNonePending);
    service();
    EXPECT_EQ(line->sent(), "A") << "nothing is dropped while the host is full";
    line->setHostRoom(10);
    // The held byte is offered to the host again at a poll, without another write to THR.
    service();
    EXPECT_EQ(line->sent(), "AB");
    EXPECT_EQ(in(kLsr) & (kLsrThrEmpty | kLsrTransmitterEmpty),
              kLsrThrEmpty | kLsrTransmitterEmpty);
    EXPECT_EQ(in(kIir), kIirThrEmpty);
}

TEST_F(UartModel, AUartFittedAgainShowsItsOwnLineAndModemStatus) {
    // The bus reads LSR and MSR as the UART last showed them: a UART fitted in its place shows
    // its own at once.
    line->setHostRoom(0);
    // A full host and a dropped CTS make the old UART show the opposite of what a fresh one shows,
    // so stale values would be noticed below.
    line->setCts(false);
    service();
    out(kThr, 'A');
    EXPECT_EQ(in(kLsr)&kLsrThrEmpty, 0);
    in(kMsr);
    EXPECT_EQ(in(kMsr)&kMsrCts, 0);
    pcm().fitUart(kBase, kIrq, std::make_shared<pc::MemoryEndpoint>());
    EXPECT_EQ(in(kLsr)&kLsrThrEmpty, kLsrThrEmpty);
    EXPECT_EQ(in(kMsr)&kMsrCts, kMsrCts);
}

TEST_F(UartModel, ReceivedBytesWaitInTheLineUntilRbrIsRead) {
    line->feed("abc");
    in(kLsr);
    // However often the machine polls, only 'a' moves into RBR while it is unread; 'b' and 'c'
    // stay behind, hence the 2 pending.
    for (int i = 0; i < 5; ++i) service();
    EXPECT_EQ(in(kLsr) & (kLsrDataReady | kLsrOverrun), kLsrDataReady);
    EXPECT_EQ(line->pendingInput(), 2u);
    std::string got;
    for (int i = 0; i < 3; ++i) {
        got += char(in(kRbr));
        // The read has freed RBR, and this poll brings in the next byte.
        service();
    }
    EXPECT_EQ(got, "abc");
    EXPECT_FALSE(in(kLsr)&kLsrDataReady);
}

TEST_F(UartModel, NoNewByteEntersRbrWhileInterruptsAreOff) {
    line->feed("ab");
    in(kLsr);
    service();
    EXPECT_EQ(in(kRbr), 'a');
    pc::disableInterrupts();
    // RBR is empty and 'b' is waiting, so only the cleared interrupt flag keeps it out.
    service();
    EXPECT_FALSE(in(kLsr)&kLsrDataReady) << "inside a handler one interrupt brings one byte";
    pc::enableInterrupts();
    service();
    EXPECT_EQ(in(kRbr), 'b');
}

TEST_F(UartModel, DivisorLatchAndLineFormat) {
    out(kLcr, kLcrDlab);
    // The divisor divides 115200, so 12 gives the 9600 bits per second checked below.
    out(kDll, 12);
    out(kDlm, 0);
    EXPECT_EQ(line->sent(), "") << "with DLAB set base+0 is the divisor, not THR";
    EXPECT_EQ(line->formatChanges(), 0) << "the format takes effect when DLAB is cleared";
    EXPECT_EQ(in(kDll), 12);
    EXPECT_EQ(in(kDlm), 0);
    // 1Ah is 0001 1010: low bits 10 for 7 data bits, bit 2 clear for 1 stop bit, bits 3 and 4 for
    // even parity. Bit 7 is clear, so this write also closes the divisor latch and applies the
    // format.
    out(kLcr, 0x1A);  // 7 data bits, even parity, 1 stop bit
    EXPECT_EQ(line->format().bitsPerSecond, 9600u);
    EXPECT_EQ(line->format().dataBits, 7);
    EXPECT_EQ(line->format().parity, pc::Parity::Even);
    EXPECT_EQ(line->format().stopBits, 1);
    EXPECT_EQ(in(kIer), 0) << "with DLAB clear base+1 is IER again";

    struct Case {
        uint8_t lcr;
        int dataBits, stopBits;
        pc::Parity parity;
    };
    // Bit 2 adds the second stop bit (07h), bit 3 turns parity on as odd (0Bh), and bit 5 fixes
    // the parity bit: 2Bh gives mark, 38h with bit 4 set gives space.
    const Case cases[] = {{0x03, 8, 1, pc::Parity::None},
                          {0x07, 8, 2, pc::Parity::None},
                          {0x0B, 8, 1, pc::Parity::Odd},
                          {0x2B, 8, 1, pc::Parity::Mark},
                          {0x38, 5, 1, pc::Parity::Space}};
    for (const Case& c : cases) {
        out(kLcr, c.lcr);
        EXPECT_EQ(line->format().dataBits, c.dataBits) << int(c.lcr);
        EXPECT_EQ(line->format().stopBits, c.stopBits) << int(c.lcr);
        EXPECT_EQ(line->format().parity, c.parity) << int(c.lcr);
    }
    EXPECT_EQ(in(kLcr), 0x38);
}

TEST_F(UartModel, LoopBackConnectsTransmitterAndModemOutputsInside) {
    out(kMcr, kMcrDtr | kMcrRts);
    EXPECT_TRUE(line->dtr());
    // Clears older deltas, so that the DSR delta found later comes from the switch to loop-back.
    in(kMsr);
    out(kIer, kIerAll);
    // DTR is left out on purpose: DSR must fall while CTS, RI and DCD follow the three outputs
    // that are set.
    out(kMcr, kMcrLoopBack | kMcrOut2 | kMcrOut1 | kMcrRts);
    EXPECT_FALSE(line->dtr());
    EXPECT_FALSE(line->rts()) << "the output pins are held inactive in loop-back";
    const uint8_t msr = in(kMsr);
    EXPECT_EQ(msr & 0xF0, kMsrCts | kMsrRi | kMsrDcd) << "RTS->CTS, DTR->DSR, OUT1->RI, OUT2->DCD";
    EXPECT_TRUE(msr & kMsrDeltaDsr) << "DSR followed DTR down";

    line->feed("z");  // the line is not heard in loop-back
    out(kThr, 0x55);
    service();
    EXPECT_EQ(line->sent(), "");
    // The transmitted 55h comes back, not the 'z' from the line, and reading it leaves RBR empty.
    EXPECT_EQ(in(kRbr), 0x55);
    EXPECT_FALSE(in(kLsr)&kLsrDataReady);
    // The interrupts are enabled and OUT2 is set, so it is loop-back alone that holds the IRQ
    // down.
    EXPECT_FALSE(uart->irqAsserted()) << "the IRQ gate is closed in loop-back";

    out(kMcr, kMcrLoopBack);  // OUT1 falls: RI's trailing edge
    // This read also clears the edge bit, so the check after OUT1 rises starts from zero.
    EXPECT_TRUE(in(kMsr)&kMsrTrailingRi);
    out(kMcr, kMcrLoopBack | kMcrOut1);
    EXPECT_FALSE(in(kMsr)&kMsrTrailingRi) << "a rising RI is no trailing edge";
}

TEST_F(UartModel, Out2GatesTheIrqLine) {
    // THR is empty from the start, so enabling its interrupt is enough to make one pending.
    out(kIer, kIerThrEmpty);  // a condition is pending
    EXPECT_FALSE(uart->irqAsserted());
    EXPECT_FALSE(pcm().pic().requested(kIrq));
    out(kMcr, kMcrOut2);
    EXPECT_TRUE(uart->irqAsserted());
    EXPECT_TRUE(pcm().pic().requested(kIrq)) << "the rising edge reached the 8259";
    in(kIir);  // clears THR empty
    EXPECT_FALSE(uart->irqAsserted());
}

TEST_F(UartModel, ScratchRegisterHoldsItsByte) {
    out(kScr, 0xA5);
    EXPECT_EQ(in(kScr), 0xA5);
}

TEST_F(UartModel, HangUpDropsTheCarrierWithItsDeltaAndInterrupt) {
    out(kIer, kIerModemStatus);
    out(kMcr, kMcrDtr | kMcrRts | kMcrOut2);
    EXPECT_TRUE(uart->lineInUse());
    EXPECT_TRUE(in(kMsr)&kMsrDcd);
    uart->hostHangUp();
    // Holds without a poll in between: the hang-up raises the modem status interrupt itself.
    EXPECT_TRUE(uart->irqAsserted());
    const uint8_t msr = in(kMsr);
    EXPECT_FALSE(msr & kMsrDcd);
    EXPECT_TRUE(msr & kMsrDeltaDcd);
    out(kMcr, kMcrDtr | kMcrRts);
    EXPECT_FALSE(uart->lineInUse()) << "without OUT2 the door has given the line back";
}

TEST_F(UartModel, ALineThatCannotBeOpenedLeavesTheUartAbsent) {
    auto broken = std::make_shared<pc::MemoryEndpoint>();
    // The failure shows only when the line is taken, at the first register access in the loop
    // below.
    broken->failToAttach();
    pcm().fitUart(0x2F8, 3, broken);
    // Each register reads FFh, as a port with nothing behind it does, and the scratch write that
    // follows is not kept.
    for (uint16_t reg = 0; reg < kRegisterCount; ++reg) EXPECT_EQ(pc::inp(0x2F8 + reg), 0xFF);
    pc::outp(0x2F8 + kScr, 0x12);
    EXPECT_EQ(pc::inp(0x2F8 + kScr), 0xFF);
    EXPECT_EQ(pc::inp(0x3E8 + kLsr), 0xFF) << "no UART fitted at all";
}

TEST_F(UartModel, TheLineIsTakenOnlyAtTheFirstRegisterAccess) {
    // A poll is not a register access, so it must leave the line alone.
    service();
    EXPECT_FALSE(line->attached()) << "a run that never touches its port never touches its line";
    in(kLsr);
    EXPECT_TRUE(line->attached());
    EXPECT_TRUE(line->dtr()) << "DTR and RTS as the BBS left the line";
    EXPECT_EQ(in(kMcr), kMcrDtr | kMcrRts);
}

}  // namespace
