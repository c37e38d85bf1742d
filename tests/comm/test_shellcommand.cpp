// RunShellCommand on a remote call: the port is let go for the command and taken back after it.
#include <gtest/gtest.h>

#include "comm/serial.h"
#include "comm/shellcommand.h"
#include "output/lineoutput.h"
#include "platform/runtime/pc.h"
#include "tests/comm/test_commport_world.h"
#include "tests/support/LocalDoorWorld.h"

namespace {

namespace fs = std::filesystem;

class ShellCommand : public commworld::CommWorld {};

TEST_F(ShellCommand, TheCommandGetsThePortAndTheDoorTakesItBackAsItWas) {
    // COM1 moved to 2E8h on IRQ 5, opened at 9600, even parity, 2 stop bits, 7 data bits.
    auto moved = std::make_shared<pc::MemoryEndpoint>();
    pcm().fitUart(0x2E8, 5, moved);
    const pc::FarPtr irq5Vector = pc::getVector(0x0D);
    ASSERT_EQ(lk::comSetPortAddress(1, 0x2E8, 5), 0);
    ASSERT_EQ(lk::comOpen(1, 9600, 2, 2, 7), 0);
    ASSERT_NE(pc::getVector(0x0D), irq5Vector);

    // What the port looks like while the command runs, seen from the command's exec.
    struct During {
        bool execSeen = false;
        lk::StatusCode openCheck = 0;
        uint16_t ier = 0xFF;
        pc::FarPtr irq5;
    } during;
    pc::FarPtr dos = pc::getVector(0x21);
    pc::setVector(0x21, pc::registerHandler("exec spy", [&during, dos](pc::Regs& r) {
                      if (r.ah() == 0x4B) {
                          during.execSeen = true;
                          int16_t waiting = 0;
                          during.openCheck = lk::comRxCount(1, waiting);
                          during.ier = pc::inp(0x2E8 + 1);
                          during.irq5 = pc::getVector(0x0D);
                      }
                      pc::callFar(dos, r);
                  }));

    lk::door().commPort = 1;
    lk::RunShellCommand("echo done > shell.txt");
    pc::setVector(0x21, dos);

    EXPECT_EQ(get("shell.txt"), "done\n");
    ASSERT_TRUE(during.execSeen);
    EXPECT_EQ(during.openCheck, -7) << "the port stays open under the command";
    EXPECT_EQ(during.ier, 0) << "the UART's interrupts stay on under the command";
    EXPECT_EQ(during.irq5, irq5Vector) << "the driver keeps IRQ 5 under the command";
    EXPECT_NE(pc::getVector(0x0D), irq5Vector) << "the driver has IRQ 5 again";

    int16_t rate = 0, parity = 0, stopBits = 0, dataBits = 0, irq = 0;
    uint16_t base = 0;
    ASSERT_EQ(lk::comGetLineSettings(1, rate, parity, stopBits, dataBits), 0);
    EXPECT_EQ(rate, 9600);
    EXPECT_EQ(parity, 2);
    EXPECT_EQ(stopBits, 2);
    EXPECT_EQ(dataBits, 7);
    ASSERT_EQ(lk::comGetPortAddress(1, base, irq), 0);
    EXPECT_EQ(base, 0x2E8);
    EXPECT_EQ(irq, 5);
    // Open again on the moved UART: what the door sends reaches the caller there.
    ASSERT_EQ(lk::comSend(1, "back"), 0);
    for (int i = 0; i < 50 && moved->sent().size() < 4; ++i) {
        clock().advanceMs(55);
        pc::idle();
    }
    EXPECT_EQ(moved->sent(), "back");
    EXPECT_EQ(line->sent(), "");
}

TEST_F(ShellCommand, ALocalCallHasNoPortToLetGo) {
    lk::door().commPort = 0;
    lk::door().portSpeed = 1;
    lk::RunShellCommand("echo local > shell.txt");
    EXPECT_EQ(get("shell.txt"), "local\n");
    int16_t waiting = 0;
    EXPECT_EQ(lk::comRxCount(1, waiting), -7) << "no port was opened for a local call";
}

class LocalShellCommand : public localdoor::LocalDoorWorld {};

TEST_F(LocalShellCommand, RunShellCommandRunsItAndPutsTheScreenBack) {
    startLocalDoor();
    lk::PrintLine("before the shell", 0, 1, 7);
    const std::string row = pcm().screenRow(0);
    lk::RunShellCommand("echo from the shell > shell.txt");
    EXPECT_EQ(get("shell.txt"), "from the shell\n");
    EXPECT_EQ(pcm().screenRow(0), row);
    EXPECT_FALSE(fs::exists(file("LK40.BSV")));  // the screen-save file is gone again
}

}  // namespace
