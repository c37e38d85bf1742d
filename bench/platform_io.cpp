// Port access with the interrupt check, as the serial driver's loops do it: the goal is at least
// 20 million accesses a second on the host clock.
#include <benchmark/benchmark.h>

#include <memory>

#include "door/libraryreset.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"

namespace {

void withMachine(bool manualClock) {
    pc::MachineOptions o;
    if (manualClock) o.clock = std::make_shared<pc::ManualClock>();
    o.throwOnExit = true;
    pc::installMachine(o);
    lk::resetLibrary();
}

void BM_InbOutbHostClock(benchmark::State& state) {
    withMachine(false);
    uint8_t sum = 0;
    for (auto _ : state) {
        sum += pc::inp(0x3FD);  // an unclaimed line status register reads FFh
        pc::outp(0x80, sum);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 2);
    pc::uninstallMachine();
}
BENCHMARK(BM_InbOutbHostClock);

void BM_InbOutbDeviceHostClock(benchmark::State& state) {
    withMachine(false);
    uint8_t sum = 0;
    for (auto _ : state) {
        sum += pc::inp(0x21);  // the interrupt controller's mask: a real device
        pc::outp(0x21, 0xB8);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 2);
    pc::uninstallMachine();
}
BENCHMARK(BM_InbOutbDeviceHostClock);

void BM_InbManualClock(benchmark::State& state) {
    withMachine(true);
    uint8_t sum = 0;
    for (auto _ : state) sum += pc::inp(0x21);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    pc::uninstallMachine();
}
BENCHMARK(BM_InbManualClock);

}  // namespace

BENCHMARK_MAIN();
