// What a door costs while it waits at "@WAIT@" for the caller: processor time over wall time,
// against the same poll loop turned without the idle call (the busy wait of a DOS door).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "comm/input.h"
#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "output/localwindow.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A headless local door on the host clock, as start-up leaves it.
void startLocalDoor(const std::filesystem::path& dir) {
    benchsupport::installHeadless(dir);
    lk::DoorState& d = benchsupport::startBenchCaller();
    d.portSpeed = 1;
    d.bbsType = "LOCAL";
    d.currentForeground = 7;
    d.moreInputMode = -1;
}

// The sysop presses a key once the wait has lasted long enough: a handler chained onto the
// keyboard interrupt watches the wall clock.
void keyAfter(SteadyClock::time_point when) {
    pc::Machine& m = pc::machine();
    pc::FarPtr bios = m.cpu().getVector(0x16);
    bool pressed = false;
    pc::FarPtr hook =
        m.cpu().registerHandler("bench sysop", [bios, when, pressed](pc::Regs& r) mutable {
            if (r.ah() == 0x01 && !pressed && SteadyClock::now() >= when) {
                pc::machine().pushKey(0x1C0D);
                pressed = true;
            }
            pc::machine().cpu().callFar(bios, r);
        });
    m.cpu().setVector(0x16, hook);
}

std::filesystem::path scratch(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(dir);
    return dir;
}

void report(benchmark::State& state, double cpu, double wall) {
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["wall_s"] = wall;
}

void BM_WaitAtWaitMacro(benchmark::State& state) {
    auto dir = scratch("gh-bench-input-wait");
    for (auto _ : state) {
        startLocalDoor(dir);
        auto start = SteadyClock::now();
        keyAfter(start + std::chrono::seconds(state.range(0)));
        double cpuStart = cpuSeconds();
        lk::PrintLine("@WAIT@", 0, 0, 14);
        double cpu = cpuSeconds() - cpuStart;
        double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
        report(state, cpu, wall);
        pc::uninstallMachine();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WaitAtWaitMacro)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);

// The input cycle's polls (the clock, the minutes left, the keyboard, the line) turned without
// ever releasing the processor.
void BM_BusyPollLoop(benchmark::State& state) {
    auto dir = scratch("gh-bench-busy-wait");
    for (auto _ : state) {
        startLocalDoor(dir);
        auto start = SteadyClock::now();
        auto end = start + std::chrono::seconds(state.range(0));
        double cpuStart = cpuSeconds();
        long turns = 0;
        while (SteadyClock::now() < end) {
            lk::door().minutesLeft = lk::minutesLeftNow();
            benchmark::DoNotOptimize(pc::timeText());
            benchmark::DoNotOptimize(lk::localKey());
            benchmark::DoNotOptimize(lk::remoteKey());
            ++turns;
        }
        double cpu = cpuSeconds() - cpuStart;
        double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
        report(state, cpu, wall);
        state.counters["turns"] = static_cast<double>(turns);
        pc::uninstallMachine();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BusyPollLoop)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
