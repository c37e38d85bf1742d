// The serial line's throughput on a socketpair: door text in 80-byte lines through comSend against
// plain write() calls of 80 bytes, and a megabyte received while the door polls comRxCount.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "comm/serial.h"
#include "door/libraryreset.h"
#include "platform/host/host_endpoint.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"

namespace {

// Counts the calling thread's processor time only, so the work of a Reader draining the other end
// on its own thread stays out of the cost per megabyte.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string line80(int n) {
    std::string s = "Creating today's Murder Cases: " + std::to_string(n);
    // Pads or cuts to 78 so that the CR LF brings every line to exactly 80 bytes: for n = 7 the
    // text is 32 characters and 46 dots follow.
    s.resize(78, '.');
    return s + "\r\n";
}

// A caller's terminal that reads everything as fast as it comes.
class Reader {
  public:
    explicit Reader(int fd) : fd_(fd), thread_([this] { run(); }) {}
    ~Reader() {
        // The shutdown wakes a read() blocked in run() with end of file; without it the join would
        // wait forever. The descriptor itself stays open for its owner to close.
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
    }
    uint64_t bytes() const { return bytes_.load(); }

  private:
    void run() {
        char buf[65536];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return;
            bytes_ += uint64_t(n);
        }
    }
    int fd_;
    std::atomic<uint64_t> bytes_{0};
    // Declared last because members are initialised in this order: run() uses fd_ and bytes_ as
    // soon as the thread starts.
    std::thread thread_;
};

// The door's end is sv[0], serving COM1 in both directions, and the caller's is sv[1]. Teardown
// runs backwards: the port closes while the machine is still installed, and the descriptors go
// last.
struct Line {
    int sv[2] = {-1, -1};
    Line() {
        socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
        pc::MachineOptions options;  // the host clock, as the door runs
        pc::installMachine(options);
        lk::resetLibrary();
        pc::machine().fitUart(0x3F8, 4, pc::HostEndpoint::descriptors(sv[0], sv[0]));
        lk::comOpen(1, -1152, 0, 1, 8);
        lk::comSetCtsFlow(1, 1);
    }
    ~Line() {
        lk::comClose(1);
        pc::uninstallMachine();
        close(sv[0]);
        close(sv[1]);
    }
};

void BM_DoorTextThroughComSend(benchmark::State& state) {
    Line line;
    // Declared after line, so destroyed before it: the thread is joined while sv[1] is still open.
    Reader reader(line.sv[1]);
    std::string lines[16];
    for (int i = 0; i < 16; ++i) lines[i] = line80(i);
    uint64_t sent = 0;
    const double cpu0 = threadCpuSeconds();
    int i = 0;
    for (auto _ : state) {
        const std::string& text = lines[i++ & 15];
        int16_t done = 0, queued = 0;
        // As the door's sendRemote waits: until the whole text fits.
        for (lk::comTxStatus(1, done, queued); queued + text.size() > 8192;
             lk::comTxStatus(1, done, queued))
            pc::machine().poll();
        lk::comSend(1, text);
        sent += text.size();
    }
    const double cpu = threadCpuSeconds() - cpu0;
    state.SetBytesProcessed(int64_t(sent));
    state.counters["cpu_ms_per_MB"] = cpu * 1000.0 / (double(sent) / 1048576.0);
}
BENCHMARK(BM_DoorTextThroughComSend);

void BM_PlainWriteOf80Bytes(benchmark::State& state) {
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    uint64_t sent = 0;
    {
        // The inner block ends the reader's thread before the descriptors below are closed.
        Reader reader(sv[1]);
        const std::string text = line80(1);
        const double cpu0 = threadCpuSeconds();
        for (auto _ : state) {
            if (write(sv[0], text.data(), text.size()) > 0) sent += text.size();
        }
        const double cpu = threadCpuSeconds() - cpu0;
        state.counters["cpu_ms_per_MB"] = cpu * 1000.0 / (double(sent) / 1048576.0);
    }
    state.SetBytesProcessed(int64_t(sent));
    close(sv[0]);
    close(sv[1]);
}
BENCHMARK(BM_PlainWriteOf80Bytes);

// The caller sends a megabyte; the door polls comRxCount and takes what is waiting, as its input
// loop does. Every byte must arrive, in order.
void BM_ReceiveAMegabyte(benchmark::State& state) {
    Line line;
    std::string megabyte(1 << 20, '\0');
    // The step of 131 is odd, so 256 neighbouring bytes all differ, and i >> 12 shifts the pattern
    // by one every 4096 bytes: byte 0 is 0, byte 4096 is 1. A block lost or swapped therefore
    // shows in the comparison.
    for (size_t i = 0; i < megabyte.size(); ++i) megabyte[i] = char(i * 131 + (i >> 12));
    uint64_t received = 0;
    for (auto _ : state) {
        // Writes from a thread of its own, since a blocking write() may have to wait until the
        // door's loop below has made room.
        std::thread caller([&] {
            size_t at = 0;
            while (at < megabyte.size()) {
                const ssize_t n = write(line.sv[1], megabyte.data() + at, megabyte.size() - at);
                if (n <= 0) return;
                at += size_t(n);
            }
        });
        std::string got;
        got.reserve(megabyte.size());
        while (got.size() < megabyte.size()) {
            int16_t waiting = 0;
            lk::comRxCount(1, waiting);
            if (waiting == 0) {
                pc::idle();
                continue;
            }
            std::string part;
            lk::comReceive(1, 1024, part);
            got += part;
        }
        caller.join();
        if (got != megabyte) state.SkipWithError("a byte was lost or reordered");
        received += got.size();
    }
    state.SetBytesProcessed(int64_t(received));
}
BENCHMARK(BM_ReceiveAMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
