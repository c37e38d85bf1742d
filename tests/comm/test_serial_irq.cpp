// The driver's interrupt side: CTS flow control, the tick's kicks, suspend and resume, two ports
// on one IRQ.
#include <gtest/gtest.h>

#include <csignal>

#include "comm/serial.h"
#include "tests/comm/test_scripted_line.h"
#include "tests/comm/test_serial_fixture.h"

namespace {

using serialtest::kCom1;
using serialtest::SerialDriver;

TEST_F(SerialDriver, CtsLowHoldsOutputAndItsReturnReleasesIt) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comSetCtsFlow(1, 1), 0);
    line->setCts(false);
    poll();
    ASSERT_EQ(lk::comSend(1, "held text"), 0);
    tick(5);
    EXPECT_EQ(line->sent(), "") << "nothing goes out while CTS is low";
    EXPECT_EQ(queued(), 9);
    line->setCts(true);  // the modem-status interrupt resumes output at once
    poll();
    EXPECT_EQ(line->sent(), "held text");
    EXPECT_EQ(queued(), 0);
}

TEST_F(SerialDriver, CtsFallingInARunHoldsTheRestAtTheNextByte) {
    // The in-memory line takes every byte at once, so the driver's service pass sends a whole run
    // while THR keeps emptying; CTS is still looked at before each byte. The caller's modem drops
    // CTS as the 100th byte leaves (the line is looked at between port accesses).
    auto scripted = std::make_shared<commtest::ScriptedLine>(line);
    pcm().fitUart(kCom1, 4, scripted);
    scripted->onPump = [this] {
        if (line->sent().size() >= 100) line->setCts(false);
    };
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comSetCtsFlow(1, 1), 0);
    std::string text;
    for (int i = 0; i < 8000; ++i) text += char('a' + i % 26);
    ASSERT_EQ(lk::comSend(1, text), 0);
    tick(3);
    EXPECT_EQ(line->sent(), text.substr(0, 100));
    scripted->onPump = nullptr;
    line->setCts(true);
    poll();
    EXPECT_EQ(line->sent(), text);
}

TEST_F(SerialDriver, AStalledPortIsPolledEveryTick) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comSetCtsFlow(1, 1), 0);
    line->setCts(false);
    poll();
    ASSERT_EQ(lk::comSend(1, "abc"), 0);
    ASSERT_EQ(lk::comSetCtsFlow(1, 0), 0);  // no modem-status change: only a tick can notice
    EXPECT_EQ(line->sent(), "");
    tick();
    EXPECT_EQ(line->sent(), "abc");
}

TEST_F(SerialDriver, WithoutFlowControlCtsIsIgnored) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    line->setCts(false);
    poll();
    ASSERT_EQ(lk::comSend(1, "go"), 0);
    EXPECT_EQ(line->sent(), "go");
}

// The UART raises IRQ 5 while the port table says 4: no interrupt of it ever reaches the driver.
// The tick polls a port that went two ticks without service.
TEST_F(SerialDriver, ALostInterruptIsRecoveredByTheTick) {
    auto lost = std::make_shared<pc::MemoryEndpoint>();
    pcm().fitUart(kCom1, 5, lost);
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    lost->setHostRoom(1);
    ASSERT_EQ(lk::comSend(1, "0123456789"), 0);
    EXPECT_EQ(lost->sent(), "0") << "the kick sent one byte; the second waits in THR";
    lost->unlimitedHostRoom();
    poll(3);
    EXPECT_EQ(lost->sent(), "01") << "THR drained, but its interrupt went nowhere";
    tick();
    EXPECT_EQ(lost->sent(), "01");
    tick();
    EXPECT_EQ(lost->sent(), "0123456789");

    lost->feed("in");
    poll(5);
    EXPECT_EQ(rxCount(), 0);
    tick(2);
    EXPECT_EQ(receive(10), "i") << "one byte per pass";
    tick(2);
    EXPECT_EQ(receive(10), "n");
}

TEST_F(SerialDriver, ASuspendedPortIsNotServedUntilResumed) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comSuspend(1), 0);
    line->feed("abc");
    poll(10);
    EXPECT_EQ(rxCount(), 0);
    EXPECT_EQ(line->pendingInput(), 2u) << "the first byte waits in the UART";
    ASSERT_EQ(lk::comSend(1, "out"), 0);
    EXPECT_EQ(line->sent(), "");
    tick(3);
    EXPECT_EQ(rxCount(), 0);
    ASSERT_EQ(lk::comResume(1), 0);
    poll(3);
    EXPECT_EQ(rxCount(), 0) << "served at the next tick, not before";
    tick();
    deliver(*line);
    EXPECT_EQ(receive(10), "abc");
    EXPECT_EQ(line->sent(), "out");
}

TEST_F(SerialDriver, SuspendedBytesOverrunInTheUart) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comSuspend(1), 0);
    line->feedWire("xyz");  // at line speed, nobody reading
    poll(5);
    ASSERT_EQ(lk::comResume(1), 0);
    tick();
    poll(3);
    EXPECT_EQ(receive(10), "z") << "the earlier bytes were overrun";
}

TEST_F(SerialDriver, TwoPortsOnOneIrqShareOneVector) {
    const pc::FarPtr original = pcm().cpu().getVector(0x0C);
    const uint8_t mask = pc::inp(0x21);
    auto com3 = fit(0x3E8, 4);
    for (bool firstClosesFirst : {true, false}) {
        ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
        const pc::FarPtr entry = pcm().cpu().getVector(0x0C);
        ASSERT_EQ(lk::comOpen(3, 2400, 0, 1, 8), 0);
        EXPECT_EQ(pcm().cpu().getVector(0x0C), entry);
        line->feed("one");
        com3->feed("three");
        deliver(*line);
        deliver(*com3);
        EXPECT_EQ(receive(10, 1), "one");
        EXPECT_EQ(receive(10, 3), "three");

        const int16_t first = firstClosesFirst ? 1 : 3, second = firstClosesFirst ? 3 : 1;
        auto& stillOpen = firstClosesFirst ? *com3 : *line;
        ASSERT_EQ(lk::comClose(first), 0);
        EXPECT_EQ(pcm().cpu().getVector(0x0C), entry) << "the other port still uses the vector";
        EXPECT_FALSE(pc::inp(0x21) & 0x10) << "nor is its IRQ masked under it";
        stillOpen.feed("on");
        deliver(stillOpen);
        EXPECT_EQ(receive(10, second), "on");
        ASSERT_EQ(lk::comClose(second), 0);
        EXPECT_EQ(pcm().cpu().getVector(0x0C), original);
        EXPECT_EQ(pc::inp(0x21), mask);
    }
}

TEST_F(SerialDriver, AHangUpSignalDropsTheCarrierOfTheOpenLine) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    raise(SIGHUP);
    poll();
    lk::ModemBits bits;
    ASSERT_EQ(lk::comModemBits(1, bits), 0);
    EXPECT_EQ(bits.dcd, 0);
    EXPECT_EQ(bits.dcdChanged, 1) << "seen through the modem-status interrupt";
}

TEST_F(SerialDriver, AClosedPortIsNotPolledByTheTick) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comClose(1), 0);
    line->feed("for the BBS");
    tick(4);
    EXPECT_TRUE(pc::inp(kCom1 + uart::kLsr) & uart::kLsrDataReady)
        << "the byte waits in the UART for whoever owns the port now";
    EXPECT_EQ(pc::inp(kCom1 + uart::kRbr), 'f');
}

// A released slot's saved vector belongs to the IRQ of its first owner; a port on another IRQ
// that takes the slot saves its own.
TEST_F(SerialDriver, ASlotReusedOnAnotherIrqPutsBackThatIrqsVector) {
    fit(0x2F8, 3);
    const pc::FarPtr irq3 = pcm().cpu().getVector(0x0B), irq4 = pcm().cpu().getVector(0x0C);
    ASSERT_EQ(lk::comOpen(2, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comClose(2), 0);
    ASSERT_EQ(lk::comReleasePort(2), 0);
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);  // the same, first, slot
    ASSERT_EQ(lk::comClose(1), 0);
    EXPECT_EQ(pcm().cpu().getVector(0x0C), irq4);
    EXPECT_EQ(pcm().cpu().getVector(0x0B), irq3);
}

TEST_F(SerialDriver, ReopeningAnOpenPortKeepsWhatTheFirstOpenFound) {
    const pc::FarPtr original = pcm().cpu().getVector(0x0C);
    pc::outp(kCom1 + uart::kMcr, uart::kMcrDtr);
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comOpen(1, 9600, 0, 1, 8), 0);
    EXPECT_EQ(divisorAt(kCom1), 12);
    ASSERT_EQ(lk::comClose(1), 0);
    EXPECT_EQ(pc::inp(kCom1 + uart::kMcr), uart::kMcrDtr);
    EXPECT_EQ(pcm().cpu().getVector(0x0C), original) << "the slot was listed once";
}

}  // namespace
