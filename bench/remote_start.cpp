// From process start to the first byte the caller receives, for a DOOR.SYS remote call: the
// built ghupgrd run as a BBS runs it (in a session of its own, the caller on a socketpair as its
// standard input and output, the sample game in a scratch directory), against dropbyte, which
// only reads the same DOOR.SYS and writes one byte (tools/dropbyte.cpp, built beside ghupgrd and
// linked the same way). The clock starts just before fork() and stops when the byte arrives;
// each run is one sample, and the counters give the median (the goal: ghupgrd within 2 ms of
// dropbyte) and the spread. A third run, this benchmark forked without exec doing the same
// reading, shows what fork, exec and the loader cost alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/DropFileLines.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The sample game beside the sources: bench/ is one level below the tree's top.
fs::path examplesDir() {
    return fs::path(__FILE__).parent_path().parent_path() / "examples";
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// ALICE SMITH on COM1 at 38400, ANSI, an hour left: a remote caller whose run the door serves.
std::string doorSys() {
    return droplines::crlf(
        droplines::doorSysLines({{1, "COM1:"}, {2, "38400"}, {4, "1"}, {9, "Y"}}));
}

// The sample game with GAME.CFG line 1 naming DOOR.SYS, and the caller's DOOR.SYS.
fs::path makeGame(const std::string& tag) {
    const fs::path dir =
        fs::temp_directory_path() / ("gh-bench-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(examplesDir(), dir, fs::copy_options::recursive);
    std::string cfg = readAll(dir / "GAME.CFG");
    cfg.replace(0, cfg.find("\r\n"), "DOOR.SYS");
    writeAll(dir / "GAME.CFG", cfg);
    writeAll(dir / "DOOR.SYS", doorSys());
    return dir;
}

// What dropbyte does: the drop file read whole, one byte to the caller.
int readDropAndWriteByte() {
    const std::string bytes = readAll("DOOR.SYS");
    const char byte = '\x0C';
    return !bytes.empty() && write(1, &byte, 1) == 1 ? 0 : 1;
}

struct Sample {
    double firstByteMs = -1;  // -1: no byte came
    int exitCode = -1;
};

// Runs argv in dir with the caller on a socketpair; times fork() to the caller's first byte,
// then lets the program finish (draining what it sends) and reaps it.
Sample runOnce(const std::string& program, const std::vector<std::string>& args,
               const fs::path& dir) {
    int line[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0) return {};
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(line[1], 0);
        dup2(line[1], 1);
        dup2(devNull, 2);
        if (chdir(dir.c_str()) != 0) _exit(120);
        setsid();  // a BBS daemon gives the door no controlling terminal
        if (program.empty()) _exit(readDropAndWriteByte());
        execv(program.c_str(), argv.data());
        _exit(121);
    }
    close(line[1]);
    close(devNull);

    Sample sample;
    char buffer[65536];
    for (;;) {
        pollfd p{line[0], POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = read(line[0], buffer, sizeof buffer);
        if (n <= 0) break;
        if (sample.firstByteMs < 0) {
            sample.firstByteMs =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    close(line[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) sample.exitCode = WEXITSTATUS(status);
    return sample;
}

// dropbyte's median, once measured (its benchmark runs first), for ghupgrd's margin over it.
double baselineMedianMs = -1;

double report(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) return -1;
    std::sort(ms.begin(), ms.end());
    auto at = [&ms](double q) { return ms[std::size_t(q * double(ms.size() - 1) + 0.5)]; };
    state.counters["median_ms"] = at(0.5);
    state.counters["min_ms"] = ms.front();
    state.counters["p90_ms"] = at(0.9);
    return at(0.5);
}

double timeRuns(benchmark::State& state, const std::string& program,
                const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<double> samples;
    for (auto _ : state) {
        const Sample s = runOnce(program, args, dir);
        if (s.firstByteMs < 0 || s.exitCode != 0) {
            state.SkipWithError("the program sent nothing or failed");
            break;
        }
        state.SetIterationTime(s.firstByteMs / 1000.0);
        samples.push_back(s.firstByteMs);
    }
    return report(state, samples);
}

void BM_DropbyteFirstByte(benchmark::State& state) {
    const fs::path dir = makeGame("start-base");
    const fs::path tool = fs::path(GHUPGRD_PATH).parent_path() / "dropbyte";
    if (!fs::exists(tool)) {
        state.SkipWithError("dropbyte is not built beside ghupgrd");
    } else {
        baselineMedianMs = timeRuns(state, tool.string(), {"dropbyte", "DOOR.SYS"}, dir);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_DropbyteFirstByte)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The same reading in a forked child of this process, with no exec at all.
void BM_ForkOnlyFirstByte(benchmark::State& state) {
    const fs::path dir = makeGame("start-fork");
    timeRuns(state, "", {}, dir);
    fs::remove_all(dir);
}
BENCHMARK(BM_ForkOnlyFirstByte)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_GhupgrdDoorSysFirstByte(benchmark::State& state) {
    const fs::path dir = makeGame("start-door");
    const double median = timeRuns(state, GHUPGRD_PATH, {"ghupgrd", "GAME.CFG"}, dir);
    // The goal: at most 2 ms over dropbyte.
    if (median >= 0 && baselineMedianMs >= 0)
        state.counters["over_dropbyte_ms"] = median - baselineMedianMs;
    fs::remove_all(dir);
}
BENCHMARK(BM_GhupgrdDoorSysFirstByte)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// Both programs in turn, a pair per iteration, so a load that comes and goes on the machine
// weighs on both alike: the medians of each and the median of the pairs' differences.
void BM_PairedGhupgrdAndDropbyte(benchmark::State& state) {
    const fs::path dir = makeGame("start-pair");
    const fs::path tool = fs::path(GHUPGRD_PATH).parent_path() / "dropbyte";
    std::vector<double> door, base, over;
    for (auto _ : state) {
        const Sample b = runOnce(tool.string(), {"dropbyte", "DOOR.SYS"}, dir);
        const Sample g = runOnce(GHUPGRD_PATH, {"ghupgrd", "GAME.CFG"}, dir);
        if (b.firstByteMs < 0 || g.firstByteMs < 0 || b.exitCode != 0 || g.exitCode != 0) {
            state.SkipWithError("a program sent nothing or failed");
            break;
        }
        state.SetIterationTime(g.firstByteMs / 1000.0);
        door.push_back(g.firstByteMs);
        base.push_back(b.firstByteMs);
        over.push_back(g.firstByteMs - b.firstByteMs);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? -1.0 : v[v.size() / 2];
    };
    state.counters["ghupgrd_median_ms"] = median(door);
    state.counters["dropbyte_median_ms"] = median(base);
    state.counters["over_dropbyte_median_ms"] = median(over);
    fs::remove_all(dir);
}
BENCHMARK(BM_PairedGhupgrdAndDropbyte)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
