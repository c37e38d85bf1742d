// The command line's port options travel through every drop-file reader to the port opening: the
// IRQ and address move the caller's port, the locked speed replaces the drop file's.
#include <gtest/gtest.h>

#include <string>

#include "comm/serial.h"
#include "door/doorstate.h"
#include "tests/door/test_dropfile_samples.h"
#include "tests/door/test_dropfile_world.h"

namespace {

struct ReaderCase {
    const char* name;
    const char* file;
    std::string bytes;
    const char* typeOption;
};

class PortOptions : public dropworld::DropWorld,
                    public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(PortOptions, ReachThePortOpening) {
    const ReaderCase& c = GetParam();
    // COM4's UART stands at 2E8h: the caller's COM1 is moved onto it.
    start(c.file, c.bytes,
          std::string("IRQ=5 ADDR=&H2E8 LOCKED:38400 ") + (c.typeOption ? c.typeOption : ""));
    EXPECT_EQ(d().commPort, 1);
    uint16_t base = 0;
    int16_t irq = 0;
    lk::comGetPortAddress(1, base, irq);
    EXPECT_EQ(base, 0x2E8);
    EXPECT_EQ(irq, 5);
    EXPECT_EQ(d().portSpeed, 38400);
    EXPECT_EQ(line(4).format().bitsPerSecond, 38400u);
    EXPECT_TRUE(line(4).dtr());
    // COM1's own UART is never programmed.
    EXPECT_EQ(line(1).format().bitsPerSecond, 0u);
    lk::comClose(1);
}

using namespace dropsamples;

INSTANTIATE_TEST_SUITE_P(
    Readers, PortOptions,
    ::testing::Values(ReaderCase{"DoorSys", "DOOR.SYS", doorSys({{1, "COM1:"}}), nullptr},
                      ReaderCase{"Pcb14", "PCBOARD.SYS", pcb14().bytes(), nullptr},
                      ReaderCase{"Pcb121", "PCBOARD.SYS", pcb12().bytes(), "PCB121"},
                      ReaderCase{"Dorinfo", "DORINFO1.DEF", dorinfo(), nullptr},
                      ReaderCase{"CallInfo", "CALLINFO.BBS", callInfo(), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
