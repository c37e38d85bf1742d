// How long a host that relays a pty a byte at a time takes to read a screen the door writes: the
// figure the end of a run waits for (HostEndpoint's kHostReadBound). The screen (1 to 16 KB; a
// pty holds some 20 KB unread) is written to the slave as the pty takes it, while the relay reads
// the master one byte per poll and read, passing each byte on with a write.
// Measured here (15 cores): on a quiet machine 1 KB 1.3 ms, 4 KB 4.9 ms, 10 KB 18-19 ms, 16 KB
// 28-35 ms; with other builds running (load 25) 10 KB 31 ms and 16 KB 52 ms; with every core busy
// besides, 10 KB 81-137 ms and 16 KB 91-142 ms a round (165 ms the worst single round seen).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

void ByteAtATimeRelay(benchmark::State& state) {
    const auto size = std::size_t(state.range(0));
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        state.SkipWithError("no pty");
        return;
    }
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    const int onward = open("/dev/null", O_WRONLY);
    const std::string screen(size, 'x');
    for (auto _ : state) {
        // The door writes the screen as the pty takes it; the relay reads it meanwhile.
        std::thread door([&] {
            for (std::size_t at = 0; at < size;) {
                const ssize_t n = write(slave, screen.data() + at, size - at);
                if (n <= 0) break;
                at += std::size_t(n);
            }
        });
        for (std::size_t got = 0; got < size;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            char byte = 0;
            if (read(master, &byte, 1) != 1) break;
            benchmark::DoNotOptimize(write(onward, &byte, 1));
            ++got;
        }
        door.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    close(onward);
    close(slave);
    close(master);
}
BENCHMARK(ByteAtATimeRelay)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(10240)
    ->Arg(16384)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
