// The driver over a real pty pair with the termios endpoint: the door on the slave, a far side on
// the master playing the caller's terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "comm/serial.h"
#include "door/libraryreset.h"
#include "platform/host/host_endpoint.h"
#include "platform/pc/machine.h"
#include "platform/pc/uart8250.h"
#include "platform/runtime/pc.h"

namespace {

constexpr size_t kMegabyte = 1 << 20;

std::string pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 23);
    }
    return s;
}

// The host's clock here: the line is real, and so is the time it takes.
class SerialOverPty : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::MachineOptions options;
        options.throwOnExit = true;
        pc::installMachine(options);
        lk::resetLibrary();
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        pc::machine().fitUart(0x3F8, 4, pc::HostEndpoint::device(name, {}));
        ASSERT_EQ(lk::comOpen(1, -1152, 0, 1, 8), 0);
        ASSERT_EQ(lk::comSetCtsFlow(1, 1), 0);
        // The door holds the device open by its path; the test's own slave descriptor goes.
        close(slave_);
        slave_ = -1;
    }
    void TearDown() override {
        if (master_ >= 0) close(master_);
        pc::uninstallMachine();
    }
    int master_ = -1, slave_ = -1;
};

// The far side writes its megabyte before it reads the door's, so the pty fills and holds the
// door's output back for as long as the door's input lasts.
void farSide(int fd, const std::string& toDoor, std::string& fromDoor, size_t expected,
             std::atomic<bool>& done) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t written = 0;
    char buf[16384];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((written < toDoor.size() || fromDoor.size() < expected) &&
           std::chrono::steady_clock::now() < deadline) {
        const bool writing = written < toDoor.size();
        pollfd p{fd, short(writing ? POLLOUT : POLLIN), 0};
        poll(&p, 1, 10);
        if (writing) {
            const ssize_t n =
                write(fd, toDoor.data() + written, std::min<size_t>(4096, toDoor.size() - written));
            if (n > 0) written += size_t(n);
        } else {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) fromDoor.append(buf, size_t(n));
        }
    }
    done = true;
}

TEST_F(SerialOverPty, AMegabyteEachWayArrivesWhole) {
    const std::string toDoor = pattern(kMegabyte, 1), fromDoor = pattern(kMegabyte, 2);
    std::string farGot;
    std::atomic<bool> farDone{false};
    std::thread far(farSide, master_, std::cref(toDoor), std::ref(farGot), fromDoor.size(),
                    std::ref(farDone));

    std::string doorGot;
    size_t sent = 0;
    int16_t mostQueued = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((doorGot.size() < toDoor.size() || sent < fromDoor.size()) &&
           std::chrono::steady_clock::now() < deadline) {
        int16_t done = 0, queued = 0;
        lk::comTxStatus(1, done, queued);
        mostQueued = std::max(mostQueued, queued);
        const size_t chunk = std::min<size_t>(80, fromDoor.size() - sent);
        if (chunk > 0 && queued + chunk <= 8192 &&
            lk::comSend(1, fromDoor.substr(sent, chunk)) == 0)
            sent += chunk;
        std::string part;
        lk::comReceive(1, 1024, part);
        doorGot += part;
        for (int i = 0; i < 32; ++i) pc::machine().poll();
    }
    for (int16_t queued = 1; queued > 0 && std::chrono::steady_clock::now() < deadline;) {
        int16_t done = 0;
        lk::comTxStatus(1, done, queued);
        pc::idle();
    }
    // What the line still holds goes as the far side reads it (a loaded machine reads slowly).
    while (!farDone && std::chrono::steady_clock::now() < deadline) pc::idle();
    far.join();
    EXPECT_EQ(doorGot.size(), toDoor.size());
    EXPECT_TRUE(doorGot == toDoor) << "the caller's bytes, in order, none lost";
    EXPECT_EQ(farGot.size(), fromDoor.size());
    EXPECT_TRUE(farGot == fromDoor) << "the door's bytes, in order, none lost";
    EXPECT_GT(mostQueued, 8192 - 80) << "the full pty held THR busy and the ring filled";
}

TEST_F(SerialOverPty, TheFarSideClosingDropsTheCarrier) {
    lk::ModemBits bits;
    ASSERT_EQ(lk::comModemBits(1, bits), 0);
    ASSERT_EQ(bits.dcd, 1);
    close(master_);
    master_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (bits.dcd && std::chrono::steady_clock::now() < deadline) {
        pc::machine().poll();
        lk::comModemBits(1, bits);
    }
    EXPECT_EQ(bits.dcd, 0);
    EXPECT_EQ(bits.dcdChanged, 1);
}

}  // namespace
