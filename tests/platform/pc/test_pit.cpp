// The timer tick: its rate from the clock, the order IRQ 0 -> int 08h -> int 1Ch -> EOI, the
// tick count's midnight roll-over and catch-up, and the speaker on channel 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/bios.h"
#include "platform/pc/memory.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/pit.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

using pc::FarPtr;
using pc::Regs;

// Drives the timer by moving a manual clock and then touching the machine through a port access,
// pc::idle or a re-enabling of interrupts. A tick arrives as IRQ 0 and runs int 08h, which raises
// the BIOS count, calls int 1Ch and then ends the interrupt. The tests hold that count against
// ticksAt, the value the time of day calls for. The last test uses the same clock to measure how
// long speaker tones last.
class Tick : public testworld::TestWorld {
  protected:
    uint32_t count() { return pcm().bios().tickCount(); }
    // Ticks due since midnight, rounded down. The 60LL makes the whole product 64-bit, as
    // milliseconds times ticks per day would not fit in 32 bits. Noon is 43,200,000 ms, half of
    // 86,400,000, so it gives half of kTicksPerDay.
    static uint32_t ticksAt(int h, int m, int s, int ms = 0) {
        return uint32_t((((h * 60LL + m) * 60 + s) * 1000 + ms) * pc::kTicksPerDay / 86'400'000);
    }
    // Chains a logging handler in front of whatever int 1Ch holds now. The name and the previous
    // pointer are captured by copy because they are gone when a tick comes; the log is captured by
    // reference and must live as long as ticks can arrive.
    void hook1C(const std::string& name, std::vector<std::string>& log) {
        const FarPtr previous = pc::getVector(0x1C);
        pc::setVector(0x1C, pc::registerHandler(name, [&log, name, previous](Regs& r) {
                          log.push_back(name);
                          pc::callFar(previous, r);
                      }));
    }
};

TEST_F(Tick, CountStartsAtTheTimeOfDayAndFollowsTheClock) {
    EXPECT_EQ(count(), ticksAt(12, 0, 0));
    EXPECT_DOUBLE_EQ(pc::timer(), 43200.0);
    clock().advanceMs(1000);
    pc::inp(0x80);
    EXPECT_EQ(count(), ticksAt(12, 0, 1));
    // Ticks come about 18.2 times a second, and only whole ones count.
    EXPECT_EQ(count() - ticksAt(12, 0, 0), 18u);
    clock().advanceMs(40);  // not yet the next tick (due at 12:00:01.050)
    pc::inp(0x80);
    EXPECT_EQ(count(), ticksAt(12, 0, 1));
}

TEST_F(Tick, OrderIsInt08ThenInt1CThenEoi) {
    std::vector<std::string> log;
    const FarPtr bios08 = pcm().cpu().getVector(0x08);
    pcm().cpu().setVector(0x08, pc::registerHandler("spy 08", [&](Regs& r) {
                              log.push_back("08");
                              pc::callFar(bios08, r);
                              // Logged after the chained call returns, so it tells whether the
                              // BIOS handler has already sent the EOI by then.
                              log.push_back(pcm().pic().inService(0) ? "still in service" : "EOI");
                          }));
    const uint32_t before = count();
    const FarPtr bios1C = pcm().cpu().getVector(0x1C);
    pcm().cpu().setVector(
        0x1C, pc::registerHandler("spy 1C", [&](Regs& r) {
            log.push_back(count() == before + 1 ? "1C after count" : "1C before count");
            log.push_back(pcm().pic().inService(0) ? "in service" : "not in service");
            log.push_back(pcm().cpu().interruptsEnabled() ? "IF on" : "IF off");
            pc::callFar(bios1C, r);
        }));
    // Long enough for one tick of about 55 ms and too short for a second, so the log holds a
    // single pass.
    clock().advanceMs(60);
    pc::inp(0x80);
    EXPECT_EQ(log,
              (std::vector<std::string>{"08", "1C after count", "in service", "IF off", "EOI"}));
    EXPECT_TRUE(pcm().cpu().interruptsEnabled());
}

TEST_F(Tick, TwoHooksChainedOn1CBothRunEveryTickNewestFirst) {
    std::vector<std::string> log;
    hook1C("first", log);
    hook1C("second", log);
    clock().advanceMs(120);  // two ticks
    pc::idle();
    // The second hook saved the first as its previous vector, so it logs before it passes the tick
    // on.
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "second", "first"}));
}

TEST_F(Tick, MidnightRollsTheCountOverAndSetsTheFlag) {
    clock().set({2026, 1, 15}, 23, 59, 59, 900);
    pc::inp(0x80);
    EXPECT_EQ(pc::peek(pc::bda::kSegment, pc::bda::kMidnightFlag), 0);
    EXPECT_EQ(count(), ticksAt(23, 59, 59, 900));
    // From 23:59:59.900 this lands 100 ms past midnight, where 0.1 * 18.2 rounds down to a count
    // of 1.
    clock().advanceMs(200);
    pc::inp(0x80);
    EXPECT_EQ(count(), ticksAt(0, 0, 0, 100));
    EXPECT_LT(count(), 3u);
    EXPECT_EQ(pc::peek(pc::bda::kSegment, pc::bda::kMidnightFlag), 1);
    // int 1Ah 00h hands the flag over once.
    Regs r;
    // AL returns the midnight flag and the call clears it, so the next call gives 0. CX:DX holds
    // the count, high word first.
    pc::intr(0x1A, r);
    EXPECT_EQ(r.al(), 1);
    EXPECT_EQ((uint32_t(r.cx) << 16) | r.dx, count());
    pc::intr(0x1A, r);
    EXPECT_EQ(r.al(), 0);
}

TEST_F(Tick, LongJumpIsCappedAndTheCountStillEqualsTheTimeOfDay) {
    std::vector<std::string> log;
    hook1C("hook", log);
    // An hour holds some 65,500 ticks. The hook runs only kMaxCatchUpTicks times, yet the count
    // must still come out at 13:00.
    clock().advanceSeconds(3600);
    pc::inp(0x80);
    EXPECT_EQ(log.size(), size_t(pc::Pit::kMaxCatchUpTicks));
    EXPECT_EQ(count(), ticksAt(13, 0, 0));
    // Over midnight too.
    clock().set({2026, 1, 16}, 1, 0, 0);
    pc::inp(0x80);
    EXPECT_EQ(count(), ticksAt(1, 0, 0));
    EXPECT_EQ(pc::peek(pc::bda::kSegment, pc::bda::kMidnightFlag), 1);
    // And a clock set back is followed without ticks.
    log.clear();
    // From 1:00 back to 0:30 on the same day; the log was emptied first, so any tick handler run
    // would show.
    clock().set({2026, 1, 16}, 0, 30, 0);
    pc::inp(0x80);
    EXPECT_EQ(count(), ticksAt(0, 30, 0));
    EXPECT_TRUE(log.empty());
}

TEST_F(Tick, NoTickWhileInterruptsAreOffThenItComes) {
    const uint32_t before = count();
    pc::disableInterrupts();
    clock().advanceMs(200);
    pc::inp(0x80);
    EXPECT_EQ(count(), before);
    pc::enableInterrupts();
    // Only a lower bound: 200 ms hold three ticks, and those not delivered at once may wait for
    // the port access below.
    EXPECT_GE(count(), before + 1);
    pc::inp(0x80);
    EXPECT_EQ(count(), ticksAt(12, 0, 0, 200));
}

TEST_F(Tick, SpeakerTonesAreKeptWithFrequencyAndDuration) {
    // B6h sets channel 2 to a square wave, loaded low byte first. 00h then 0Fh make 3840, and
    // 1,193,182 / 3840 is about 310.7 Hz.
    pc::outp(0x43, 0xB6);
    pc::outp(0x42, 0x00);
    pc::outp(0x42, 0x0F);  // divisor 0F00h: about 311 Hz
    const uint8_t gate = pc::inp(0x61);
    // Bits 0 and 1 open the timer gate and the speaker output; the other bits of port 61h are
    // written back as read.
    pc::outp(0x61, gate | 0x03);
    EXPECT_TRUE(pcm().pit().speakerOn());
    clock().advanceMs(120);
    pc::outp(0x61, gate & ~0x03);
    pc::outp(0x43, 0xB6);
    pc::outp(0x42, 0x00);
    pc::outp(0x42, 0x28);  // about 117 Hz
    pc::outp(0x61, gate | 0x03);
    clock().advanceMs(80);
    pc::outp(0x61, gate & ~0x03);
    const auto& tones = pcm().pit().tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_NEAR(tones[0].hertz, 310.7, 0.1);
    EXPECT_EQ(tones[0].durationMs, 120);
    EXPECT_NEAR(tones[1].hertz, 116.5, 0.1);
    EXPECT_EQ(tones[1].durationMs, 80);
    EXPECT_FALSE(pcm().pit().speakerOn());
}

}  // namespace
