// The machine's exit path, signals, idle and UART fitting.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/console.h"
#include "platform/host/line_endpoint.h"
#include "platform/pc/machine.h"
#include "platform/pc/uart8250.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

using pc::Regs;

// Covers how a run ends and how the machine meets its host: exit hooks, termination through int
// 21h, signals, UART fitting, idling, and the timer and screen helpers. An exit surfaces as a
// thrown ProcessExit carrying the code, so a test can catch it and look at what happened on the
// way. A raised signal takes effect at a later port access, which is why the tests follow
// std::raise with pc::inp.
class MachineExit : public testworld::TestWorld {};

TEST_F(MachineExit, HooksRunOnceInReverseOrderAndTheCodeComesThrough) {
    std::vector<int> order;
    pc::atExit([&] { order.push_back(1); });
    pc::atExit([&] { order.push_back(2); });
    // Registered third, so it runs second, between 3 and 2; the order {3, 2, 1} shows that the
    // hooks after it still run.
    pc::atExit([&] { throw std::runtime_error("a failing hook stops nothing"); });
    pc::atExit([&] { order.push_back(3); });
    try {
        pc::exitProcess(7);
        FAIL() << "exitProcess returned";
    } catch (const pc::ProcessExit& e) {
        EXPECT_EQ(e.code, 7);
    }
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    // A second exit throws again, but the hooks are used up: the size stays at 3.
    EXPECT_THROW(pcm().exitProcess(0), pc::ProcessExit);
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(MachineExit, ExitGoesThroughInt21SoAHookSeesIt) {
    const pc::FarPtr dos = pcm().cpu().getVector(0x21);
    uint16_t seen = 0;
    pcm().cpu().setVector(0x21, pc::registerHandler("hook", [&](Regs& r) {
                              seen = r.ax;
                              pc::callFar(dos, r);
                          }));
    EXPECT_THROW(pc::exitProcess(3), pc::ProcessExit);
    // AH = 4Ch is the DOS terminate call and AL holds the exit code, so code 3 arrives as 4C03h.
    EXPECT_EQ(seen, 0x4C03);
}

TEST_F(MachineExit, AHookThatSwallowsTerminateDoesNotKeepTheProcessAlive) {
    // This handler returns without chaining to DOS, so exitProcess gets control back and has to
    // end the run itself.
    pcm().cpu().setVector(0x21, pc::registerHandler("swallow", [](Regs&) {}));
    try {
        pc::exitProcess(5);
        FAIL();
    } catch (const pc::ProcessExit& e) {
        EXPECT_EQ(e.code, 5);
    }
}

struct SignalCase {
    int signal;
    // 128 plus the signal number, as shells report it: SIGTERM is 15, which gives 143.
    int code;
};

TEST_F(MachineExit, TerminatingSignalsRunTheExitPathAtTheNextPoll) {
    for (const SignalCase c :
         {SignalCase{SIGTERM, 128 + SIGTERM}, SignalCase{SIGINT, 128 + SIGINT},
          SignalCase{SIGQUIT, 128 + SIGQUIT}, SignalCase{SIGHUP, 128 + SIGHUP}}) {
        // Each signal gets a newly built machine, since the one before has already gone through
        // its exit path.
        build(pc::Adapter::Vga, "");
        bool hooked = false;
        pc::atExit([&] { hooked = true; });
        std::raise(c.signal);
        EXPECT_FALSE(hooked);  // nothing runs inside the handler
        try {
            pc::inp(0x80);
            ADD_FAILURE() << "signal " << c.signal << " did not end the run";
        } catch (const pc::ProcessExit& e) {
            EXPECT_EQ(e.code, c.code);
        }
        EXPECT_TRUE(hooked) << c.signal;
    }
}

TEST_F(MachineExit, HangUpWithALineInUseDropsItsCarrierInstead) {
    auto line = std::make_shared<pc::MemoryEndpoint>();
    pc::Uart8250& uart = pcm().fitUart(0x3F8, 4, line);
    EXPECT_EQ(pcm().uartAt(0x3F8), &uart);
    pc::outp(0x3FC, 0x0B);  // DTR, RTS, OUT2: the door has the line
    // An assertion that stops the test, because a SIGHUP with no line in use would end the run
    // instead of dropping the carrier.
    ASSERT_TRUE(uart.lineInUse());
    std::raise(SIGHUP);
    EXPECT_NO_THROW(pc::inp(0x80));
    EXPECT_FALSE(line->modemInputs().dcd);
    EXPECT_EQ(pc::inp(0x3FE) & 0x80, 0);  // MSR: no carrier
}

TEST_F(MachineExit, OnTheHostClockASignalIsSeenWithinAFewHundredAccesses) {
    // The host's clock and lines, and the signals, are looked at every so many accesses rather
    // than at each: a door that only polls its port still takes up a hang-up soon.
    pc::MachineOptions options;
    options.clock = std::make_shared<pc::HostClock>();
    options.throwOnExit = true;
    options.workingDirectory = dir_.string();
    // Takes the place of the machine the fixture built, so the UART has to be fitted after this
    // call.
    pc::installMachine(options);
    auto line = std::make_shared<pc::MemoryEndpoint>();
    pcm().fitUart(0x3F8, 4, line);
    pc::outp(0x3FC, 0x0B);  // DTR, RTS, OUT2: the door has the line
    std::raise(SIGHUP);
    // Port 3FEh is the MSR and bit 80h its carrier detect. The loop counts reads until the carrier
    // drops; the cap of 100000 only keeps a failure from hanging, while the real limit is the 1000
    // checked at the end.
    int accesses = 0;
    while (accesses < 100000 && (pc::inp(0x3FE) & 0x80)) ++accesses;
    EXPECT_FALSE(line->modemInputs().dcd);
    EXPECT_LT(accesses, 1000);
}

TEST_F(MachineExit, FittingAUartAgainReplacesTheOldOne) {
    auto first = std::make_shared<pc::MemoryEndpoint>();
    auto second = std::make_shared<pc::MemoryEndpoint>();
    pcm().fitUart(0x2F8, 3, first);
    // Only this second reference is kept, since the UART from the first call is no longer the one
    // at 2F8h.
    pc::Uart8250& now = pcm().fitUart(0x2F8, 3, second);
    EXPECT_EQ(pcm().uartAt(0x2F8), &now);
    EXPECT_EQ(&now.line(), second.get());
    EXPECT_EQ(pcm().uartAt(0x3F8), nullptr);
    pc::outp(0x2FF, 0x5A);  // scratch register of the new UART
    EXPECT_EQ(pc::inp(0x2FF), 0x5A);
}

TEST_F(MachineExit, IdleWithAManualClockNeitherSleepsNorMovesTime) {
    const int64_t before = clock().nowMs();
    for (int i = 0; i < 1000; ++i) pc::idle();
    EXPECT_EQ(clock().nowMs(), before);
}

TEST_F(MachineExit, CommandTailAndTimer) {
    build(pc::Adapter::Vga, "GAME.CFG LOCAL");
    EXPECT_EQ(pc::commandTail(), "GAME.CFG LOCAL");
    // The fixture's clock starts at noon: 12 * 3600 = 43200 seconds since midnight.
    EXPECT_DOUBLE_EQ(pc::timer(), 43200.0);
    clock().advanceSeconds(10);
    // The tolerance is a little over one timer tick, about 0.055 s.
    EXPECT_NEAR(pc::timer(), 43210.0, 0.06);
}

TEST_F(MachineExit, ScreenHelpersReadPageAndAttribute) {
    // Text memory holds two bytes a cell, character then attribute, 80 cells a row: row 3, column
    // 2 is cell 242, at offsets 484 and 485.
    pc::poke(0xB800, 2 * (80 * 3 + 2), 'G');
    pc::poke(0xB800, 2 * (80 * 3 + 2) + 1, 0x4F);
    EXPECT_EQ(pcm().screenRow(3).substr(0, 4), "  G ");
    EXPECT_EQ(pcm().screenAttribute(3, 2), 0x4F);
    // Rows end at 24 and columns at 79; outside them the helpers give an empty string and 0.
    EXPECT_EQ(pcm().screenRow(25), "");
    EXPECT_EQ(pcm().screenAttribute(0, 80), 0);
}

}  // namespace
