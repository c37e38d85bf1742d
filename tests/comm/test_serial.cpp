// The driver's operations: opening with rates and formats, the refusals and the slots, the rings.
#include <gtest/gtest.h>

#include "comm/serial.h"
#include "tests/comm/test_serial_fixture.h"

namespace {

using serialtest::kCom1;
using serialtest::SerialDriver;
using namespace uart;

// Rates above the int16_t range go in as negative hundreds: -384 stands for 38400, -1152 for
// 115200. The divisor is 115200 / rate with the fraction cut off, so 110 gives 1047 (from 1047.27)
// and 134 gives 859 (from 859.7). Reading the settings back must return the code that was passed
// in, not the rate it stands for.
TEST_F(SerialDriver, RateCodesGiveTheirDivisors) {
    struct Case {
        int16_t rate;
        uint16_t divisor;
    };
    const Case cases[] = {{50, 2304}, {110, 1047}, {134, 859}, {2000, 57}, {2400, 48},
                          {14400, 8}, {19200, 6},  {-384, 3},  {-576, 2},  {-1152, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(lk::comOpen(1, c.rate, 0, 1, 8), 0) << c.rate;
        EXPECT_EQ(divisorAt(kCom1), c.divisor) << c.rate;
        int16_t rate = 0, parity = -1, stop = 0, data = 0;
        ASSERT_EQ(lk::comGetLineSettings(1, rate, parity, stop, data), 0);
        EXPECT_EQ(rate, c.rate);
        ASSERT_EQ(lk::comClose(1), 0);
    }
    // Each value here misses the rate table in its own way. 76800 would need a divisor of 1.5,
    // 38400 forced into 16 bits wraps to -27136, and 9601 lies one past a real rate. As no open
    // succeeds, the loop has nothing to close.
    for (int16_t bad :
         {int16_t(-768), int16_t(0), int16_t(38400 - 65536), int16_t(9601), int16_t(-1)})
        EXPECT_EQ(lk::comOpen(1, bad, 0, 1, 8), -2) << bad;
}

TEST_F(SerialDriver, LineFormatsReachTheLineControlRegister) {
    struct Case {
        int16_t parity, stopBits, dataBits;
        uint8_t lcr;
    };
    // The expected byte is built from the format: data bits - 5 in bits 0-1, bit 2 for two stop
    // bits, parity in bits 3-5 (0 none, 1 odd, 2 even, 3 mark, 4 space). For {4, 2, 6} that is 38h
    // + 04h + 01h = 3Dh.
    const Case cases[] = {
        {0, 1, 8, 0x03}, {2, 1, 7, 0x1A}, {1, 2, 8, 0x0F}, {3, 1, 5, 0x28}, {4, 2, 6, 0x3D}};
    for (const Case& c : cases) {
        ASSERT_EQ(lk::comOpen(1, 2400, c.parity, c.stopBits, c.dataBits), 0);
        // Bit 7 is clear in every expected value, so this also proves that the open shut the
        // divisor latch again. Left set, it would turn the data and interrupt enable registers
        // into the divisor's two bytes.
        EXPECT_EQ(pc::inp(kCom1 + kLcr), c.lcr);
        int16_t rate = 0, parity = -1, stop = 0, data = 0;
        ASSERT_EQ(lk::comGetLineSettings(1, rate, parity, stop, data), 0);
        EXPECT_EQ(parity, c.parity);
        EXPECT_EQ(stop, c.stopBits);
        EXPECT_EQ(data, c.dataBits);
        lk::comClose(1);
    }
}

TEST_F(SerialDriver, OpenProgramsTheUartAndTheController) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    EXPECT_EQ(pc::inp(kCom1 + kIer), kIerAll);
    // OUT2 belongs to the check: on a PC it gates the UART's interrupt onto the bus, so with DTR
    // and RTS alone no IRQ would reach the controller.
    EXPECT_EQ(pc::inp(kCom1 + kMcr), kMcrDtr | kMcrRts | kMcrOut2);
    // IRQs 0 to 7 arrive at vectors 8 to 0Fh, which puts IRQ 4 at 0Ch. In the mask register at 21h
    // a set bit blocks its line, so bit 4 (10h) must be clear.
    EXPECT_FALSE(pcm().cpu().getVector(0x0C).isNull());
    EXPECT_EQ(pcm().cpu().nameAt(pcm().cpu().getVector(0x0C)), "serial IRQ 4");
    EXPECT_FALSE(pc::inp(0x21) & 0x10) << "IRQ 4 unmasked";
    EXPECT_EQ(line->format().bitsPerSecond, 2400u);
}

// A refused open keeps the slot its lookup took: a port can be shown to hold one when a third
// port finds both taken.
TEST_F(SerialDriver, RefusedOpensKeepTheirSlot) {
    // Ports 2 and 3 get working UARTs so that the -26 at the end can only come from the slots, not
    // from a missing chip (-9).
    fit(0x2F8, 3);
    fit(0x3E8, 4);
    struct Case {
        int16_t rate, parity, stopBits, dataBits;
        lk::StatusCode code;
    };
    const Case cases[] = {{-768, 0, 1, 8, -2}, {2400, 5, 1, 8, -3}, {2400, -1, 1, 8, -3},
                          {2400, 0, 3, 8, -4}, {2400, 0, 1, 9, -5}, {2400, 0, 1, 4, -5}};
    for (const Case& c : cases) {
        EXPECT_EQ(lk::comOpen(1, c.rate, c.parity, c.stopBits, c.dataBits), c.code);
        int16_t n = 0;
        EXPECT_EQ(lk::comRxCount(1, n), -7) << "a refused open leaves the port closed";
    }
    // The rate is checked before the format.
    EXPECT_EQ(lk::comOpen(1, -768, 5, 3, 9), -2);
    // With the rate now good, the faults left in the call show the rest of the order: parity is
    // checked before stop bits, and stop bits before data bits.
    EXPECT_EQ(lk::comOpen(1, 2400, 5, 3, 9), -3);
    EXPECT_EQ(lk::comOpen(1, 2400, 0, 3, 9), -4);
    // Setting the flag on a port that was never opened is enough to take a slot. Port 1 still
    // holds the other one from its refused opens, which leaves none for port 3.
    EXPECT_EQ(lk::comSetCtsFlow(2, 1), 0);  // the second slot
    EXPECT_EQ(lk::comOpen(3, 2400, 0, 1, 8), -26);
}

TEST_F(SerialDriver, APortWithoutUartIsRefusedAndTakesNoSlot) {
    fit(0x2F8, 3);
    EXPECT_EQ(lk::comOpen(4, 2400, 0, 1, 8), -9);  // nothing at 2E8h
    EXPECT_EQ(lk::comSetCtsFlow(4, 1), -9);
    int16_t n = 0;
    EXPECT_EQ(lk::comRxCount(4, n), -9);
    EXPECT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    EXPECT_EQ(lk::comOpen(2, 2400, 0, 1, 8), 0) << "the -9s took no slot";
    EXPECT_EQ(lk::comOpen(3, 2400, 0, 1, 8), -26);
    // Port 4 gave -9 above and gives -26 now, though its address is as empty as before: with both
    // slots held, the lookup stops before it probes for a UART.
    EXPECT_EQ(lk::comOpen(4, 2400, 0, 1, 8), -26) << "the slots are checked before the UART";
}

TEST_F(SerialDriver, OperationsOnAPortNotOpen) {
    // The text starts out filled so that the check below can tell an emptied result from one the
    // call never touched.
    std::string text = "kept?";
    int16_t a = 0, b = 0, c = 0, d = 0;
    lk::ModemBits bits;
    EXPECT_EQ(lk::comClose(1), -7);
    EXPECT_EQ(lk::comSend(1, "x"), -7);
    EXPECT_EQ(lk::comReceive(1, 10, text), -7);
    EXPECT_EQ(text, "") << "a refused receive gives an empty text";
    EXPECT_EQ(lk::comRxCount(1, a), -7);
    EXPECT_EQ(lk::comTxStatus(1, a, b), -7);
    EXPECT_EQ(lk::comModemBits(1, bits), -7);
    EXPECT_EQ(lk::comGetLineSettings(1, a, b, c, d), -7);
    EXPECT_EQ(lk::comSuspend(1), -7);
    EXPECT_EQ(lk::comResume(1), -7);
    EXPECT_EQ(lk::comSetCtsFlow(1, 1), 0) << "the flag needs no open port";
    EXPECT_EQ(lk::comReleasePort(1), 0);
}

TEST_F(SerialDriver, ReleaseRefusedWhileOpenAndFreesTheSlotAfterClose) {
    fit(0x2F8, 3);
    fit(0x3E8, 4);
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comOpen(2, 2400, 0, 1, 8), 0);
    // An open port can't give up its slot. The sequence that frees it is close, then release;
    // either step on its own leaves port 3 refused.
    EXPECT_EQ(lk::comReleasePort(1), -27);
    EXPECT_EQ(lk::comOpen(3, 2400, 0, 1, 8), -26);
    ASSERT_EQ(lk::comClose(1), 0);
    EXPECT_EQ(lk::comOpen(3, 2400, 0, 1, 8), -26) << "closing keeps the slot";
    EXPECT_EQ(lk::comReleasePort(1), 0);
    EXPECT_EQ(lk::comOpen(3, 2400, 0, 1, 8), 0);
}

TEST_F(SerialDriver, PortNumbersAndIrqsOutOfRange) {
    uint16_t base = 0;
    int16_t irq = 0, n = 0;
    // Valid ports are 1 to 16, so 0 and 17 are the nearest misses. The int16_t extremes catch a
    // table index worked out before the range check.
    for (int16_t port : {int16_t(0), int16_t(17), int16_t(-1), int16_t(-32768), int16_t(32767)}) {
        EXPECT_EQ(lk::comOpen(port, 2400, 0, 1, 8), -1);
        EXPECT_EQ(lk::comRxCount(port, n), -1);
        EXPECT_EQ(lk::comGetPortAddress(port, base, irq), -1);
        EXPECT_EQ(lk::comSetPortAddress(port, 0x2E8, 5), -1);
        EXPECT_EQ(lk::comReleasePort(port), -1);
        EXPECT_EQ(lk::comSetCtsFlow(port, 1), -1);
    }
    // IRQs run from 0 to 15. The port itself is valid here, so the code is -14 and not -1.
    EXPECT_EQ(lk::comSetPortAddress(2, 0x2E8, 16), -14);
    EXPECT_EQ(lk::comSetPortAddress(2, 0x2E8, -1), -14);
    ASSERT_EQ(lk::comGetPortAddress(2, base, irq), 0);
    EXPECT_EQ(base, 0x2F8);
    EXPECT_EQ(irq, 3) << "a refused address leaves the table alone";
    EXPECT_EQ(lk::comSetPortAddress(2, 0x2E8, 5), 0);
    ASSERT_EQ(lk::comGetPortAddress(2, base, irq), 0);
    EXPECT_EQ(base, 0x2E8);
    EXPECT_EQ(irq, 5);
}

TEST_F(SerialDriver, SetPortAddressTakesEffectAtTheNextOpen) {
    auto other = fit(0x2E8, 5);
    ASSERT_EQ(lk::comSetPortAddress(2, 0x2E8, 5), 0);
    ASSERT_EQ(lk::comOpen(2, 2400, 0, 1, 8), 0);
    EXPECT_EQ(pc::inp(0x2E8 + kMcr), kMcrDtr | kMcrRts | kMcrOut2);
    // IRQ 5 arrives at vector 8 + 5 = 0Dh, so the handler followed the new table entry rather than
    // port 2's initial IRQ 3.
    EXPECT_EQ(pcm().cpu().nameAt(pcm().cpu().getVector(0x0D)), "serial IRQ 5");
    other->feed("hi");
    deliver(*other);
    EXPECT_EQ(receive(10, 2), "hi");
}

// The port took its slot at 2F8h, where a UART answers; moved to 2E8h, where none does, the open
// is refused as the lookup refuses it, and the slot is free for the next port.
TEST_F(SerialDriver, AnOpenAtAMovedAddressWithNoUartIsRefused) {
    fit(0x2F8, 3);
    ASSERT_EQ(lk::comSetPortAddress(2, 0x2E8, 5), 0);
    EXPECT_EQ(lk::comOpen(2, 2400, 0, 1, 8), -9);
    // The lookup probes 2E8h afresh and finds nothing. Had the port kept its slot, the answer
    // would be -7, not open.
    EXPECT_EQ(lk::comClose(2), -9) << "no slot kept for the port";
    fit(0x3E8, 4);
    fit(0x2E8, 3);
    ASSERT_EQ(lk::comOpen(3, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comOpen(4, 2400, 0, 1, 8), 0) << "both slots free for other ports";
}

TEST_F(SerialDriver, TheInitialPortTable) {
    // Entry 0 is a filler that lets the port number serve as the index. Ports 5 to 8 repeat the
    // first four addresses, all on IRQ 4, and 9 to 16 repeat port 1.
    const std::pair<uint16_t, int16_t> expected[17] = {
        {0, 0},     {0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}, {0x3F8, 4},
        {0x2F8, 4}, {0x3E8, 4}, {0x2E8, 4}, {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4},
        {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4}};
    for (int16_t port = 1; port <= 16; ++port) {
        uint16_t base = 0;
        int16_t irq = 0;
        ASSERT_EQ(lk::comGetPortAddress(port, base, irq), 0);
        EXPECT_EQ(base, expected[port].first) << port;
        EXPECT_EQ(irq, expected[port].second) << port;
    }
}

TEST_F(SerialDriver, SendQueuesWholeTextsOrNothing) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    // With CTS flow on and CTS low nothing leaves the ring, so the counts below are exact. The
    // flag has to outlive the close and reopen in the loop, or the later rounds would drain.
    lk::comSetCtsFlow(1, 1);
    line->setCts(false);
    poll();
    EXPECT_EQ(lk::comSend(1, ""), 0);
    EXPECT_EQ(queued(), 0);
    // Each round leaves room for n bytes, tries n + 1, then n. For n = 100: 8092 are queued, 101
    // are refused whole, and 100 fill the ring to 8192, so every byte of it is usable.
    for (int n : {1, 100, 8191}) {
        ASSERT_EQ(lk::comSend(1, std::string(8192 - n, 'a')), 0);
        EXPECT_EQ(lk::comSend(1, std::string(n + 1, 'b')), -8);
        EXPECT_EQ(queued(), 8192 - n) << "nothing of a refused text is queued";
        EXPECT_EQ(lk::comSend(1, std::string(n, 'c')), 0);
        EXPECT_EQ(queued(), 8192);
        EXPECT_EQ(lk::comSend(1, "d"), -8);
        lk::comClose(1);
        ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);  // empties the rings
    }
    EXPECT_EQ(line->sent(), "");
}

TEST_F(SerialDriver, QueuedTextLeavesInOrderAndIsCounted) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    std::string all;
    // 7 is odd, so i * 7 runs through all 256 byte values before it repeats, and i / 256 shifts
    // each further run by one. A lost or doubled block of 256 therefore shows. At 20000 bytes the
    // text also takes the 8192-byte ring round more than twice.
    for (int i = 0; i < 20000; ++i) all += char(i * 7 + i / 256);
    for (size_t at = 0; at < all.size(); at += 1000) {
        ASSERT_EQ(lk::comSend(1, all.substr(at, 1000)), 0);
        poll();
    }
    EXPECT_EQ(line->sent(), all);
    int16_t sent = 0, q = 0;
    ASSERT_EQ(lk::comTxStatus(1, sent, q), 0);
    EXPECT_EQ(uint16_t(sent), 20000);
    EXPECT_EQ(q, 0);
    ASSERT_EQ(lk::comTxStatus(1, sent, q), 0);
    EXPECT_EQ(sent, 0) << "counted since the previous call";
}

TEST_F(SerialDriver, ReceiveTakesAtMost1024BytesAtATime) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    line->feed(std::string(1500, 'r'));
    deliver(*line);
    ASSERT_EQ(rxCount(), 1500);
    EXPECT_EQ(receive(0), "");
    EXPECT_EQ(receive(-5), "");
    // 1500 bytes wait and a call hands over at most 1024, which leaves 476 for the next one. Zero
    // and negative lengths take nothing out of the ring.
    EXPECT_EQ(receive(2000).size(), 1024u);
    EXPECT_EQ(rxCount(), 476);
    EXPECT_EQ(receive(32767).size(), 476u);
    EXPECT_EQ(rxCount(), 0);
}

// A host line holds what the caller sends while the ring is full: nothing is dropped, and the
// bytes behind a flood (the keys after thousands of NULs) come in as the door makes room. A byte
// that arrives on the wire regardless overruns the one held in RBR, as on a real line.
TEST_F(SerialDriver, AFullReceiveRingHoldsFurtherBytesInTheLine) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    std::string fed;
    // 251 is prime and does not divide 8192, so a ring's worth of bytes lost or read twice would
    // shift the pattern and fail the comparison.
    for (int i = 0; i < 8192 + 300; ++i) fed += char(i % 251);
    line->feed(fed);
    for (int i = 0; i < 20000; ++i) poll();  // long past the ring's filling
    EXPECT_EQ(rxCount(), 8192);
    EXPECT_EQ(line->pendingInput(), 300u - 1) << "one byte waits in RBR, the rest in the line";
    line->feed("after");
    std::string got;
    // The guard turns a lost byte into a failed comparison instead of an endless loop; about nine
    // full reads are enough for the 8497 bytes.
    for (int guard = 0; guard < 100 && got.size() < fed.size() + 5; ++guard) {
        got += receive(1024);
        deliver(*line);
    }
    EXPECT_EQ(got, fed + "after") << "every byte, in order";

    // The ring is empty again, so the 8192 n's fill it and the k stays in RBR. feedWire does not
    // wait for room as feed does, so the w replaces the k there.
    line->feed(std::string(8192, 'n') + "k");
    deliver(*line);
    line->feedWire("w");
    poll();
    got.clear();
    for (int guard = 0; guard < 100 && rxCount() > 0; ++guard) {
        got += receive(1024);
        poll();
    }
    EXPECT_EQ(got, std::string(8192, 'n') + "w") << "the wire's byte overran the held one";
}

TEST_F(SerialDriver, EveryByteValueIsCarriedBothWays) {
    ASSERT_EQ(lk::comOpen(1, -1152, 0, 1, 8), 0);
    std::string bytes;
    // The run includes NUL, XON (11h) and XOFF (13h), which a driver with text handling or
    // software flow control would swallow.
    for (int i = 0; i < 256; ++i) bytes += char(i);
    bytes += "\xFF\xFB\x01\xFF\xFD\x03\xFF\xFF\x00\r\n";  // telnet IAC sequences, NUL, CR LF
    ASSERT_EQ(lk::comSend(1, bytes), 0);
    EXPECT_EQ(line->sent(), bytes);
    line->feed(bytes);
    deliver(*line);
    EXPECT_EQ(receive(1024), bytes);
}

TEST_F(SerialDriver, ModemBitsFollowTheLine) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    lk::ModemBits bits;
    ASSERT_EQ(lk::comModemBits(1, bits), 0);
    EXPECT_EQ(bits.dcd, 1);
    EXPECT_EQ(bits.cts, 1);
    EXPECT_EQ(bits.dsr, 1);
    EXPECT_EQ(bits.ri, 0);
    line->setDcd(false);
    line->setRi(true);
    poll();
    ASSERT_EQ(lk::comModemBits(1, bits), 0);
    EXPECT_EQ(bits.dcd, 0);
    EXPECT_EQ(bits.dcdChanged, 1);
    EXPECT_EQ(bits.ri, 1);
    // The trailing edge is reported when the ring signal goes off, so it stays 0 while RI is on
    // and turns 1 after the next change.
    EXPECT_EQ(bits.riTrailingEdge, 0);
    line->setRi(false);
    poll();
    ASSERT_EQ(lk::comModemBits(1, bits), 0);
    EXPECT_EQ(bits.riTrailingEdge, 1);
    // A change is reported once: the call before this one already took the DCD change, and DCD has
    // not moved since.
    EXPECT_EQ(bits.dcdChanged, 0);
}

TEST_F(SerialDriver, StrangeArgumentsGiveStatusCodes) {
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    const int16_t values[] = {-32768, -1153, -1, 0, 1, 2, 4, 5, 8, 15, 16, 1024, 8193, 32767};
    for (int16_t port : values) {
        for (int16_t v : values) {
            std::string text;
            int16_t a = 0, b = 0, c = 0, d = 0;
            uint16_t base = 0;
            lk::ModemBits bits;
            // The calls run in the order listed, so each suspend is followed by its resume and
            // port 1 is back in service for the next round. A v of 8193 is one byte more than the
            // send ring holds, which is where -8 can come from.
            const lk::StatusCode codes[] = {
                lk::comReceive(port, v, text),
                lk::comRxCount(port, a),
                lk::comTxStatus(port, a, b),
                lk::comModemBits(port, bits),
                lk::comSetCtsFlow(port, v),
                lk::comGetLineSettings(port, a, b, c, d),
                lk::comGetPortAddress(port, base, a),
                lk::comSuspend(port),
                lk::comResume(port),
                lk::comSend(port, std::string(size_t(v > 0 ? v % 9000 : 0), 'x'))};
            for (lk::StatusCode code : codes)
                EXPECT_TRUE(code == 0 || code == -1 || code == -7 || code == -8 || code == -9 ||
                            code == -26)
                    << port << " " << v << " " << code;
            EXPECT_LE(text.size(), 1024u);
        }
    }
}

// The base address is the configuration's to choose: whatever sits there, the driver answers with
// a status and the process goes on. Where no UART answers, the open is refused (-9) even though the
// port took its slot at an address where one did, and the port is left without a slot.
TEST_F(SerialDriver, AnyBaseAddressGivesAStatus) {
    fit(0x2F8, 3);
    // 0 and A0h are ports of other PC chips. From FFF9h the UART's eighth register would lie at
    // 10000h, past the last I/O port, and from FFFFh all but the first would.
    for (uint16_t base :
         {uint16_t(0), uint16_t(0xA0), uint16_t(0xFFF9), uint16_t(0xFFFF), uint16_t(0x2F8)}) {
        // The address goes back to 2F8h first because the last round may have left one with no
        // UART, where the flag call would be refused and take no slot.
        ASSERT_EQ(lk::comSetPortAddress(2, 0x2F8, 3), 0);
        ASSERT_EQ(lk::comSetCtsFlow(2, 1), 0);  // port 2 holds a slot, taken at 2F8h
        ASSERT_EQ(lk::comSetPortAddress(2, base, 7), 0);
        const lk::StatusCode expected = base == 0x2F8 ? 0 : -9;
        EXPECT_EQ(lk::comOpen(2, 2400, 0, 1, 8), expected) << base;
        std::string text;
        EXPECT_EQ(lk::comReceive(2, 10, text), expected) << base;
        EXPECT_EQ(lk::comSend(2, "x"), expected) << base;
        tick(2);
        EXPECT_EQ(lk::comClose(2), expected) << base;
    }
    // Port 1 must still open and send after the probes of strange addresses, which shows that they
    // left the machine and the slots usable.
    ASSERT_EQ(lk::comOpen(1, 2400, 0, 1, 8), 0);
    ASSERT_EQ(lk::comSend(1, "fine"), 0);
    EXPECT_EQ(line->sent(), "fine");
}

}  // namespace
