// ShowFile of a 1 MB ANSI screen to a remote caller: the door's COM1 (3F8h, IRQ 4) fitted with a
// host endpoint on one end of a socketpair, a thread as the caller's terminal draining the other
// end, the port opened by openCommPort as a drop-file reader opens it. Against it, cat of the same
// file into a socketpair drained the same way. Throughput is the file's bytes over the time until
// the caller has received everything; the goal: ShowFile at least half of cat's.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "comm/commport.h"
#include "comm/serial.h"
#include "output/screen.h"
#include "platform/host/host_endpoint.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEndMark = '\x01';  // sent after the screen; the screen holds no such byte

// An ANSI screen of at least 1 MiB: 80 visible CP437 characters a line in five colours, as a
// welcome screen's lines look, with a cursor move now and then.
std::string ansiScreen() {
    const char* colours[] = {"\x1b[1;33;40m", "\x1b[0;36m", "\x1b[1;37;44m", "\x1b[0;31m",
                             "\x1b[1;32m"};
    std::string screen;
    for (int n = 0; screen.size() < (1u << 20); ++n) {
        if (n % 23 == 0) screen += "\x1b[1;1H";
        for (int part = 0; part < 5; ++part) {
            screen += colours[(part + n) % 5];
            for (int i = 0; i < 16; ++i)
                screen += static_cast<char>(i % 4 == 3 ? ' ' : 0xB0 + (part + i + n) % 4);
        }
        screen += "\x1b[0m\r\n";
    }
    return screen;
}

fs::path makeDir(const std::string& tag, const std::string& screen) {
    const fs::path dir =
        fs::temp_directory_path() / ("gh-bench-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "SCREEN.ANS", std::ios::binary) << screen;
    return dir;
}

// The caller's terminal: reads everything as fast as it comes, counting bytes and end marks.
class Caller {
  public:
    explicit Caller(int fd) : fd_(fd), thread_([this] { run(); }) {}
    ~Caller() {
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
    }
    uint64_t bytes() const { return bytes_.load(); }
    int64_t marks() const { return marks_.load(); }

  private:
    void run() {
        char buf[65536];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] == kEndMark) ++marks_;
            bytes_ += uint64_t(n);
        }
    }
    int fd_;
    std::atomic<uint64_t> bytes_{0};
    std::atomic<int64_t> marks_{0};
    std::thread thread_;
};

void BM_ShowFileToRemoteCaller(benchmark::State& state) {
    const std::string screen = ansiScreen();
    const fs::path dir = makeDir("showfile", screen);
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    pc::Machine& m = benchsupport::installHeadless(dir);
    m.fitUart(0x3F8, 4, pc::HostEndpoint::descriptors(sv[0], sv[0]));
    lk::DoorState& d = benchsupport::startBenchCaller();
    d.commPort = 1;
    d.portSpeed = 115200;
    d.dataBits = 8;
    d.graphicsMode = 1;
    {
        Caller caller(sv[1]);
        try {
            lk::openCommPort("", "");
            int64_t runs = 0;
            for (auto _ : state) {
                lk::ShowFile("SCREEN.ANS", 0, 0, 0);
                lk::sendRemote(std::string(1, kEndMark));
                ++runs;
                // Done when the caller has the end mark: ring and host buffer both drained.
                while (caller.marks() < runs) pc::machine().poll();
            }
            state.counters["caller_MB"] = double(caller.bytes()) / 1048576.0;
        } catch (const pc::ProcessExit&) {
            state.SkipWithError("the door ended (carrier, time or port)");
        }
        lk::comClose(1);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(screen.size()));
    pc::uninstallMachine();
    close(sv[0]);
    close(sv[1]);
    fs::remove_all(dir);
}
BENCHMARK(BM_ShowFileToRemoteCaller)->Unit(benchmark::kMillisecond)->UseRealTime();

// cat of the same file with its standard output on a socketpair, drained until cat closes it.
void BM_CatToSocketpair(benchmark::State& state) {
    const std::string screen = ansiScreen();
    const fs::path dir = makeDir("showfile-cat", screen);
    const std::string file = (dir / "SCREEN.ANS").string();
    uint64_t received = 0;
    for (auto _ : state) {
        int sv[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(sv[1], 1);
            execlp("cat", "cat", file.c_str(), static_cast<char*>(nullptr));
            _exit(121);
        }
        close(sv[1]);
        char buf[65536];
        for (;;) {
            const ssize_t n = read(sv[0], buf, sizeof buf);
            if (n <= 0) break;
            received += uint64_t(n);
        }
        close(sv[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cat failed");
            break;
        }
    }
    if (received != uint64_t(state.iterations()) * screen.size())
        state.SkipWithError("cat's bytes did not all arrive");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(screen.size()));
    fs::remove_all(dir);
}
BENCHMARK(BM_CatToSocketpair)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
