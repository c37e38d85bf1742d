// The int 21h dispatcher and its small services: version, date and time, vectors, hooks, bad
// arguments, the critical-error path, the process's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime/pc.h"
#include "tests/platform/dos/dos_fixture.h"

namespace {

namespace dos = pc::dos;

// Exercises the DOS kernel both through the pc::dos wrappers and through raw int 21h calls with
// hand-set registers. In a raw call AH selects the function, and carry with a code in AX reports
// failure; the wrappers return that code, 0 meaning success. Interrupt vectors are shared machine
// state, so tests that hook one save the old pointer and put it back. Host errors are injected to
// reach the critical-error path, and process end arrives as a ProcessExit exception.
class DosTest : public dostest::DosFixture {};

TEST_F(DosTest, VersionDateAndTime) {
    EXPECT_EQ(dos::version().major, 5);
    EXPECT_EQ(dos::version().minor, 0);
    clock().set({2026, 3, 7}, 23, 59, 58, 420);
    dos::DateTime t = dos::now();
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 7);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 58);
    // The clock was set with 420 milliseconds, which DOS reports as 42 hundredths.
    EXPECT_EQ(t.hundredths, 42);
    pc::Regs r;
    // Function 2Ah is called directly to see the weekday it returns in AL, counted from Sunday as
    // 0.
    r.ax = 0x2A00;
    pc::intr(0x21, r);
    EXPECT_EQ(r.al(), 6);  // a Saturday
}

TEST_F(DosTest, VectorsAreSetAndReadThroughDos) {
    pc::FarPtr mine = pc::registerHandler("test 1Ch", [](pc::Regs&) {});
    pc::FarPtr before = pc::getVector(0x1C);
    pc::setVector(0x1C, mine);
    // The processor's own vector table and the DOS call must agree, since handlers are reached
    // through the table.
    EXPECT_EQ(pcm().cpu().getVector(0x1C), mine);
    EXPECT_EQ(pc::getVector(0x1C), mine);
    pc::setVector(0x1C, before);
    EXPECT_EQ(pc::getVector(0x1C), before);
    EXPECT_EQ(pc::getVector(0x21), theDos().int21Handler());
}

TEST_F(DosTest, HooksOnInt21SeeTheWrappersCalls) {
    std::vector<uint8_t> seen;
    pc::FarPtr previous = pc::getVector(0x21);
    // The hook notes AH before passing the call on, because the kernel may change the registers.
    // It holds the test's locals by reference, so it must be unhooked before they go out of scope.
    pc::FarPtr hook = pc::registerHandler("test hook", [&](pc::Regs& r) {
        seen.push_back(r.ah());
        pc::callFar(previous, r);
    });
    pc::setVector(0x21, hook);
    uint16_t h = 0;
    ASSERT_EQ(dos::create("hooked.txt", 0, h), 0);
    uint16_t n = 0;
    ASSERT_EQ(dos::write(h, "abc", 3, n), 0);
    ASSERT_EQ(dos::close(h), 0);
    // Copied before the vector is restored, so that a DOS call made while restoring it cannot
    // enter the list.
    const std::vector<uint8_t> calls = seen;
    pc::setVector(0x21, previous);
    // 3Ch creates, 40h writes and 3Eh closes: one interrupt for each wrapper call, in order.
    EXPECT_EQ(calls, (std::vector<uint8_t>{0x3C, 0x40, 0x3E}));
    EXPECT_EQ(get("hooked.txt"), "abc");
}

TEST_F(DosTest, BadArgumentsGiveDosErrors) {
    pc::Regs r;
    r.ax = 0xEE00;  // no such function
    pc::intr(0x21, r);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, dos::kInvalidFunction);

    char buf[4];
    uint16_t n = 0;
    uint32_t pos = 0;
    uint16_t date = 0, time = 0;
    EXPECT_EQ(dos::read(200, buf, 4, n), dos::kInvalidHandle);
    EXPECT_EQ(dos::write(77, buf, 4, n), dos::kInvalidHandle);
    EXPECT_EQ(dos::close(9999), dos::kInvalidHandle);
    EXPECT_EQ(dos::seek(40, 0, 0, pos), dos::kInvalidHandle);
    EXPECT_EQ(dos::getFileTime(12, date, time), dos::kInvalidHandle);

    uint16_t h = 0;
    // A missing directory gives path not found, with either slash, while a missing file in an
    // existing directory gives file not found.
    EXPECT_EQ(dos::open("nodir\\file.txt", dos::kReadOnly, h), dos::kPathNotFound);
    EXPECT_EQ(dos::create("nodir/file.txt", 0, h), dos::kPathNotFound);
    EXPECT_EQ(dos::open("missing.txt", dos::kReadOnly, h), dos::kFileNotFound);
    // The low three bits of the mode are the access code; DOS defines 0 to 2 for read, write and
    // both, so 7 is refused.
    EXPECT_EQ(dos::open("x.txt", 0x07, h), dos::kInvalidAccess);
    EXPECT_EQ(dos::open("bad|name", dos::kReadOnly, h), dos::kPathNotFound);
    EXPECT_EQ(dos::remove("nodir\\*.*"), dos::kPathNotFound);
    EXPECT_EQ(dos::open(std::string(300, 'a'), dos::kReadOnly, h), dos::kPathNotFound);

    // A buffer running off the end of the first megabyte wraps instead of escaping it.
    ASSERT_EQ(dos::create("wrap.txt", 0, h), 0);
    r = pc::Regs{};
    r.ax = 0x4000;
    r.bx = h;
    r.cx = 0x100;
    // FFFF:FFF0 is 0xFFFF0 + 0xFFF0 = 0x10FFE0, already beyond 0x100000. Raw registers are used so
    // that the test can choose this address itself.
    r.ds = 0xFFFF;
    r.dx = 0xFFF0;
    pc::intr(0x21, r);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ax, 0x100);
    dos::close(h);
}

TEST_F(DosTest, GarbageRegistersNeverCrash) {
    // Every function with random registers pointing into random memory: each call returns, with
    // or without carry. (Terminate, exec and set-vector are left out: they would do their job.)
    uint32_t seed = 12345;
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, uint16_t(seed >> 8); };
    put("victim.txt", "x");
    uint8_t* area = pcm().memory().at(0x5000, 0);
    for (int round = 0; round < 8; ++round) {
        // About one byte in five is zero, so names found in the area end soon; the others run from
        // 'A' to 'h', a range that includes the backslash.
        for (int i = 0; i < 0x10000; ++i)
            area[i] = (next() % 5 == 0) ? 0 : uint8_t('A' + next() % 40);
        for (int ah = 0; ah < 256; ++ah) {
            if (ah == 0x00 || ah == 0x4C || ah == 0x4B || ah == 0x25 || ah == 0x31) continue;
            pc::Regs r;
            r.ax = uint16_t(ah << 8 | (next() & 0xFF));
            // Limiting BX to 0 to 15 makes it likely that handle functions hit handles which
            // earlier calls opened.
            r.bx = next() % 16;
            r.cx = next();
            r.dx = next();
            r.si = next();
            r.di = next();
            r.ds = r.es = 0x5000;
            pc::intr(0x21, r);
        }
    }
    // Handles 0 to 4 are the standard ones. Closing a number that is not open just returns an
    // error, which is ignored here; afterwards no handle may be left over.
    for (uint16_t h = 5; h < 300; ++h) dos::close(h);
    EXPECT_EQ(theDos().openHandleCount(), 0);
    EXPECT_EQ(pc::getVector(0x21), theDos().int21Handler());
}

TEST_F(DosTest, CriticalErrorGoesThroughAHookedInt24) {
    std::vector<std::pair<uint8_t, uint16_t>> calls;  // AH and DI as the handler saw them
    std::vector<uint8_t> answers = {1, 1, 3};         // retry, retry, then fail
    pc::FarPtr previous = pc::getVector(0x24);
    pc::FarPtr handler = pc::registerHandler("test int 24h", [&](pc::Regs& r) {
        calls.push_back({r.ah(), r.di});
        // The nth call takes the nth answer, and the last one repeats when they run out, so a
        // surplus call cannot index past the end.
        r.setAl(answers[std::min(calls.size() - 1, answers.size() - 1)]);
    });
    pc::setVector(0x24, handler);

    uint16_t h = 0;
    ASSERT_EQ(dos::create("crit.txt", 0, h), 0);
    theDos().injectHostError(EIO, 1);  // fails once; the retry writes
    uint16_t n = 0;
    EXPECT_EQ(dos::write(h, "abc", 3, n), 0);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first & 0x01, 1);     // a write
    EXPECT_EQ(calls[0].first & 0x38, 0x38);  // fail, retry and ignore allowed
    EXPECT_EQ(calls[0].second, 0x0A);        // write fault

    theDos().injectHostError(EROFS, 5);
    // The handler's second call answers 1, retry, and its third 3, fail, so the total comes to 3
    // and the error reaches the caller.
    EXPECT_EQ(dos::write(h, "abc", 3, n), dos::kWriteProtected);  // retried once, then failed
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].second, 0x00);  // write-protected

    // Ignore does not pretend the data was moved.
    answers = {0};
    theDos().injectHostError(EIO, 1);
    char c;
    EXPECT_EQ(dos::read(h, &c, 1, n), dos::kReadFault);
    dos::close(h);
    pc::setVector(0x24, previous);
    // Just the first write's bytes are in the file: the failed second write added nothing.
    EXPECT_EQ(get("crit.txt"), "abc");
}

TEST_F(DosTest, DefaultCriticalErrorHandlerFailsQuietly) {
    theDos().injectHostError(EROFS, 1);
    uint16_t h = 0;
    // One injected error is enough to fail the call, so the default handler does not retry; the
    // second create then finds no error waiting.
    EXPECT_EQ(dos::create("ro.txt", 0, h), dos::kWriteProtected);
    EXPECT_EQ(dos::create("ro.txt", 0, h), 0);
    // A full disk is a short count, not an error.
    theDos().injectHostError(ENOSPC, 1);
    // Starting at 7 shows that write stores the count of 0 itself.
    uint16_t n = 7;
    EXPECT_EQ(dos::write(h, "abc", 3, n), 0);
    EXPECT_EQ(n, 0);
    dos::close(h);
}

TEST_F(DosTest, TerminateGoesThroughTheExitPath) {
    pc::Regs r;
    // AH 4Ch ends the process and AL carries the exit code, here 7.
    r.ax = 0x4C07;
    try {
        pc::intr(0x21, r);
        FAIL() << "4Ch returned";
    } catch (const pc::ProcessExit& e) {
        EXPECT_EQ(e.code, 7);
    }
    r = pc::Regs{};
    // Int 20h, the older way to end a program, must leave by the same exception.
    EXPECT_THROW(pc::intr(0x20, r), pc::ProcessExit);
}

}  // namespace
