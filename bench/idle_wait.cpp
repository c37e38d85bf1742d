// A door-style wait: poll the keyboard through int 16h 01h and the clock until the time is up,
// calling idle() on every empty turn, against the same loop without idle(). The figure is the
// processor time used as a share of one core (getrusage): under 1% with idle(), about 100%
// without. The wait lasts 10 s by default; --wait_seconds=N shortens it for quick runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "door/libraryreset.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"

namespace {

double waitSeconds = 10;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void doorWait(bool useIdle, uint64_t& turns) {
    const double start = pc::timer();
    while (pc::timer() - start < waitSeconds) {
        pc::Regs r;
        r.ax = 0x0100;
        pc::intr(0x16, r);
        if (!(r.flags & pc::kZeroFlag)) {
            r.ax = 0x0000;
            pc::intr(0x16, r);
        }
        ++turns;
        if (useIdle) pc::idle();
    }
}

void run(benchmark::State& state, bool useIdle) {
    pc::MachineOptions o;
    o.throwOnExit = true;
    pc::installMachine(o);
    lk::resetLibrary();
    for (auto _ : state) {
        uint64_t turns = 0;
        const double cpu0 = cpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        doorWait(useIdle, turns);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_percent"] = 100.0 * (cpuSeconds() - cpu0) / wall;
        state.counters["turns_per_s"] = double(turns) / wall;
        state.counters["wall_s"] = wall;
    }
    pc::uninstallMachine();
}

void BM_DoorWaitWithIdle(benchmark::State& state) {
    run(state, true);
}
void BM_DoorWaitBusy(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_DoorWaitWithIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_DoorWaitBusy)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--wait_seconds=", 15) == 0)
            waitSeconds = std::atof(argv[i] + 15);
        else
            rest.push_back(argv[i]);
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
