// Key latency of a door waiting for input: from the caller's byte going into the socket to its
// echo coming back out, the door on COM1 over a socketpair, on the host clock. Median and 99th
// percentile over a run of keys typed one at a time.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "comm/commport.h"
#include "comm/input.h"
#include "door/doorstate.h"
#include "output/localwindow.h"
#include "platform/host/line_endpoint.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The door's side: a remote caller on COM1 at 38400, answering line after line until the
// caller hangs up (the shutdown then ends the "process", which throws here).
void runDoor(int lineFd, const std::filesystem::path& dir) {
    pc::Machine& m = benchsupport::installHeadless(dir);
    m.fitUart(0x3F8, 4, pc::makeEndpoint(m, "fd:" + std::to_string(lineFd)));
    lk::DoorState& d = benchsupport::startBenchCaller();
    d.bbsType = "LOCAL2";
    d.portSpeed = 38400;
    d.commPort = 1;
    d.dataBits = 8;
    d.graphicsMode = 1;
    try {
        lk::openCommPort("", "");
        for (;;) {
            float noLimit = 0;
            lk::readInput("> ", 0, noLimit, 14);
        }
    } catch (const pc::ProcessExit&) {
    }
    pc::uninstallMachine();
}

// Reads the caller's side until the byte comes back; false when the line closed or it never came.
bool awaitEcho(int fd, char byte) {
    char buf[256];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return false;
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        if (std::find(buf, buf + n, byte) != buf + n) return true;
    }
}

void drain(int fd, int quietMs) {
    char buf[256];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, quietMs) > 0 && ::read(fd, buf, sizeof buf) > 0) {
    }
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

void BM_CallerKeyToEcho(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "gh-bench-key-latency";
    std::filesystem::create_directories(dir);
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
            state.SkipWithError("no socketpair");
            break;
        }
        std::thread door(runDoor, pair[1], dir);
        int caller = pair[0];
        drain(caller, 300);  // the first prompt
        std::vector<double> ms;
        ms.reserve(static_cast<size_t>(keys));
        for (int i = 0; i < keys; ++i) {
            // Capital letters never occur in the colour sequences around the echo.
            char key = static_cast<char>('A' + i % 26);
            if (i % 60 == 59) {
                char cr = '\r';
                if (::write(caller, &cr, 1) != 1) break;
                drain(caller, 20);
                continue;
            }
            auto start = SteadyClock::now();
            if (::write(caller, &key, 1) != 1 || !awaitEcho(caller, key)) {
                state.SkipWithError("the echo never came");
                break;
            }
            ms.push_back(
                std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
        }
        ::close(caller);  // the caller hangs up: the door shuts down
        door.join();
        ::close(pair[1]);
        if (!ms.empty()) {
            state.counters["median_ms"] = percentile(ms, 0.5);
            state.counters["p99_ms"] = percentile(ms, 0.99);
            state.counters["max_ms"] = percentile(ms, 1.0);
            state.counters["keys"] = static_cast<double>(ms.size());
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CallerKeyToEcho)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
