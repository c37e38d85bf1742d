// The port opening from DoorState, its refusals and messages, and the carrier watch around every
// read, send and wait.
#include <gtest/gtest.h>

#include <string>

#include "comm/commport.h"
#include "comm/serial.h"
#include "door/doorstate.h"
#include "output/localwindow.h"
#include "tests/comm/test_commport_world.h"

namespace {

using commworld::CommWorld;

class CommPort : public CommWorld {};

// A locked speed other than 0 takes the place of the drop file's speed: 2400 locked at 38400 opens
// at 38400. Seven data bits bring even parity, and 0 data bits count as eight without parity.
// portSpeed ends up holding the speed in use.
TEST_F(CommPort, OpensAtTheDropFilesSpeedOrTheLockedOne) {
    struct Case {
        int32_t speed, locked;
        float dataBits;
        uint32_t bps;
        int data;
        pc::Parity parity;
    } cases[] = {
        {2400, 0, 8, 2400, 8, pc::Parity::None},     {2400, 38400, 8, 38400, 8, pc::Parity::None},
        {19200, 0, 8, 19200, 8, pc::Parity::None},   {57600, 0, 8, 57600, 8, pc::Parity::None},
        {115200, 0, 8, 115200, 8, pc::Parity::None}, {9600, 0, 7, 9600, 7, pc::Parity::Even},
        {9600, 0, 0, 9600, 8, pc::Parity::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + " locked " + std::to_string(c.locked));
        fresh();
        lk::door().portSpeed = c.speed;
        lk::door().lockedSpeed = c.locked;
        lk::door().dataBits = c.dataBits;
        lk::openCommPort("", "");
        EXPECT_EQ(line->format().bitsPerSecond, c.bps);
        EXPECT_EQ(line->format().dataBits, c.data);
        EXPECT_EQ(line->format().parity, c.parity);
        EXPECT_EQ(line->format().stopBits, 1);
        EXPECT_EQ(lk::door().portSpeed, static_cast<int32_t>(c.bps));
        EXPECT_EQ(lk::carrierPresent(), 1);
        lk::comClose(1);
    }
}

TEST_F(CommPort, AnIrqAloneKeepsThePortTable) {
    // No address comes with the IRQ, so the request for IRQ 5 has no effect and COM1 stays at 3F8h
    // and IRQ 4.
    lk::openCommPort("IRQ=5", "");
    uint16_t base = 0;
    int16_t irq = 0;
    lk::comGetPortAddress(1, base, irq);
    EXPECT_EQ(base, 0x3F8);
    EXPECT_EQ(irq, 4);
    EXPECT_EQ(line->format().bitsPerSecond, 2400u);
}

TEST_F(CommPort, IrqAndAddressMoveThePort) {
    auto other = std::make_shared<pc::MemoryEndpoint>();
    // The second UART has its own endpoint, so the formats at the end tell which of the two was
    // programmed. &H2E8 is 2 * 256 + 14 * 16 + 8 = 744.
    pcm().fitUart(0x2E8, 5, other);
    lk::openCommPort("IRQ=5", "ADDR=&H2E8");
    uint16_t base = 0;
    int16_t irq = 0;
    lk::comGetPortAddress(1, base, irq);
    EXPECT_EQ(base, 744);
    EXPECT_EQ(irq, 5);
    EXPECT_EQ(other->format().bitsPerSecond, 2400u);
    EXPECT_EQ(line->format().bitsPerSecond, 0u);  // COM1's own UART was never programmed
}

// Each refusal ends the program with exit code 1 and puts its message both on the screen and in
// the error text, without a byte sent on the line.
TEST_F(CommPort, RefusalsEndTheStartWithTheirMessage) {
    struct Case {
        const char* what;
        float port;
        int32_t speed;
        const char* irq;
        const char* addr;
        bool slotsTaken;
        const char* message;
        int attribute;
    } cases[] = {
        {"a speed the rate table lacks", 1, 12345, "", "", false, "Error -2 opening comm port",
         0x0C},
        {"no UART at COM2", 2, 2400, "", "", false, "Error -9 opening comm port", 0x0C},
        {"both driver slots in use", 1, 2400, "", "", true, "Error -26 opening comm port", 0x0C},
        // COM1's UART answers at 3F8h, but the address option moves the port where none does.
        {"ADDR= where no UART answers", 1, 2400, "IRQ=5", "ADDR=&H2E8", false,
         "Error -9 opening comm port", 0x0C},
        // Written in the colour that was set before.
        {"an IRQ above 15", 1, 2400, "IRQ=16", "ADDR=&H2E8", false,
         "Not able to set new IRQ and Address", 0x03},
        {"a port outside 1-16", 17, 2400, "IRQ=5", "ADDR=&H2E8", false,
         "Not able to set new IRQ and Address", 0x03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        if (c.slotsTaken) {
            // Opening COM2 and COM3 here fills both driver slots, so the openCommPort below asks
            // for a third port and gets -26.
            pcm().fitUart(0x2F8, 3, std::make_shared<pc::MemoryEndpoint>());
            pcm().fitUart(0x3E8, 4, std::make_shared<pc::MemoryEndpoint>());
            ASSERT_EQ(lk::comOpen(2, 2400, 0, 1, 8), 0);
            ASSERT_EQ(lk::comOpen(3, 2400, 0, 1, 8), 0);
        }
        // Colour 3 on 0 is attribute 0x03. The message about IRQ and address appears in it, while
        // the opening errors come in 0x0C; setting it first tells the two apart.
        lk::SetLocalColor(3, 0);
        lk::door().commPort = c.port;
        lk::door().portSpeed = c.speed;
        startupworld::Ending end = run([&] { lk::openCommPort(c.irq, c.addr); });
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.code, 1);
        EXPECT_EQ(attributeOf(c.message), c.attribute);
        EXPECT_NE(end.err.find(c.message), std::string::npos);
        EXPECT_TRUE(line->sent().empty());
        // Closes the ports whether or not this row opened them, so slots held by one row do not
        // turn the next row's result into -26.
        for (int16_t p : {1, 2, 3}) lk::comClose(p);
    }
}

TEST_F(CommPort, LocalModeTouchesNoPort) {
    // A port speed of 1 means local play: the carrier counts as present, no bytes wait, reading
    // leaves the key as it was and sending puts nothing on the line.
    lk::door().portSpeed = 1;
    std::string key = "x";
    EXPECT_EQ(lk::carrierPresent(), 1);
    EXPECT_EQ(lk::remoteBytesWaiting(), 0);
    lk::readRemoteChar(key);
    EXPECT_EQ(key, "x");
    lk::sendRemote("hello");
    EXPECT_FALSE(line->attached());
    EXPECT_TRUE(line->sent().empty());
}

TEST_F(CommPort, BytesFromTheCallerOneAtATime) {
    lk::openCommPort("", "");
    line->feed("ab");
    driveClock(5);
    // The loop below ends at two bytes or after 100 turns, so bytes that do not arrive fail the
    // check after it instead of hanging the test.
    float waiting = 0;
    // A door's wait loop: look, and give the machine its turn when nothing is there yet.
    for (int turn = 0; turn < 100 && waiting < 2; ++turn) {
        waiting = lk::remoteBytesWaiting();
        pc::idle();
    }
    EXPECT_EQ(waiting, 2);
    std::string key;
    lk::readRemoteChar(key);
    EXPECT_EQ(key, "a");
    lk::readRemoteChar(key);
    EXPECT_EQ(key, "b");
    lk::readRemoteChar(key);
    EXPECT_EQ(key, "b");  // nothing waiting: the text keeps its value
    EXPECT_EQ(lk::remoteBytesWaiting(), 0);
}

// Each of the watchers finds DCD down: the sysop is told, the door goes local and shuts down,
// and the caller gets nothing more.
TEST_F(CommPort, ADroppedCarrierEndsTheDoorFromEveryWatcher) {
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"sendRemote", [] { lk::sendRemote("hello"); }},
        {"remoteBytesWaiting", [] { lk::remoteBytesWaiting(); }},
        {"readRemoteChar",
         [] {
             std::string key;
             lk::readRemoteChar(key);
         }},
        {"waitSeconds", [] { lk::waitSeconds(5); }},
        {"carrierLost", [] { lk::carrierLost(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        lk::openCommPort("", "");
        driveClock(10);
        bool dropped = false;
        // The wait has to be under way when the carrier goes, so the drop is made from the pump
        // hook, once, after more than 20 pumps. For the other watchers the carrier is already down
        // when they are called.
        if (std::string(c.what) == "waitSeconds") {
            everyPump = [&] {
                if (!dropped && pumps > 20) {
                    dropped = true;
                    line->setDcd(false);
                }
            };
        } else {
            line->setDcd(false);
            pcm().poll();  // the modem-status interrupt comes in
        }
        startupworld::Ending end = run(c.call);
        // The hook refers to dropped, a local of this loop pass, so it is taken off before that
        // variable goes out of scope.
        everyPump = nullptr;
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.code, 0);  // the door's own shutdown
        int row = rowWith("Carrier Dropped...");
        ASSERT_GE(row, 1);
        EXPECT_EQ(attributeOf("Carrier Dropped..."), 0x0C);
        // The row above the message must be blank, whether its cells hold spaces or zero bytes.
        // The length 2 is needed because the set of characters would otherwise end at its zero.
        EXPECT_EQ(pcm().screenRow(row - 1).find_first_not_of(std::string(" \0", 2)),
                  std::string::npos);
        EXPECT_NE(end.err.find("Carrier Dropped..."), std::string::npos);
        EXPECT_EQ(lk::door().portSpeed, 1);
        EXPECT_EQ(line->sent().find("hello"), std::string::npos);
        // Going local has set the port speed to 1, so carrierPresent answers 1 although DCD is
        // still down.
        EXPECT_EQ(lk::carrierPresent(), 1);
        lk::comClose(1);
    }
}

}  // namespace
