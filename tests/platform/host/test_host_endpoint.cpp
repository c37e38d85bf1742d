// The host line endpoints: which line backs which COM port, descriptors and sockets, devices and
// ptys by path, and what the end of a connection looks like.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "comm/serial.h"
#include "platform/host/host_endpoint.h"
#include "platform/host/line_endpoint.h"
#include "platform/pc/machine.h"
#include "platform/pc/uart_registers.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

// Closes what a test opened.
struct Fds {
    std::vector<int> fds;
    ~Fds() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    int add(int fd) {
        fds.push_back(fd);
        return fd;
    }
    void closeNow(int& fd) {
        for (int& f : fds)
            if (f == fd) f = -1;
        close(fd);
        fd = -1;
    }
};

// The endpoint's host side runs on its own; what the machine does before it sleeps (flush, look at
// the host again at once) is what these tests call to move bytes.
void sync(pc::LineEndpoint& e) {
    std::vector<pollfd> fds;
    e.addPollFds(fds);
    e.pump();
}

// Reads n bytes from the far side, letting the endpoint flush between reads (at most 5 s).
std::string readFar(int fd, size_t n, pc::LineEndpoint& e) {
    std::string out;
    char buf[65536];
    for (int i = 0; i < 500 && out.size() < n; ++i) {
        sync(e);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t got = read(fd, buf, std::min(sizeof buf, n - out.size()));
        if (got <= 0) break;
        out.append(buf, size_t(got));
    }
    return out;
}

std::string drain(pc::LineEndpoint& e) {
    std::string out;
    uint8_t b = 0;
    while (e.receive(b)) out += char(b);
    return out;
}

TEST(LineConfiguration, EveryComPortDefaultsToStandardInputOutput) {
    const auto lines = pc::configuredLines([](const char*) -> const char* { return nullptr; });
    ASSERT_EQ(lines.size(), 4u);
    const std::pair<uint16_t, int> usual[] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].line, "stdio");
        EXPECT_EQ(lines[i].base, usual[i].first);
        EXPECT_EQ(lines[i].irq, usual[i].second);
    }
}

TEST(LineConfiguration, VariablesNameTheLineAndMayMoveThePort) {
    const std::map<std::string, std::string> env = {{"GH_COM1", "/dev/ttyS0"},
                                                    {"GH_COM2", "none"},
                                                    {"GH_COM3", "fd:5"},
                                                    {"GH_COM3_AT", "2E0,5"},
                                                    {"GH_COM4_AT", "2E8,16"}};
    const auto lines = pc::configuredLines([&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(lines[0].line, "/dev/ttyS0");
    EXPECT_EQ(lines[1].line, "none");
    EXPECT_EQ(lines[2].line, "fd:5");
    EXPECT_EQ(lines[2].base, 0x2E0);
    EXPECT_EQ(lines[2].irq, 5);
    EXPECT_EQ(lines[3].base, 0x2E8) << "an IRQ above 15 is refused; the usual place stays";
    EXPECT_EQ(lines[3].irq, 3);
}

class LineSpecs : public testworld::TestWorld {};

TEST_F(LineSpecs, EachSpecMakesItsEndpoint) {
    struct Case {
        const char* line;
        const char* name;  // null: no endpoint
    };
    const Case cases[] = {{"stdio", "standard input/output"},
                          {"fd:7", "descriptor 7"},
                          {"fd:7,8", "descriptors 7,8"},
                          {"/dev/ttyS1", "/dev/ttyS1"},
                          {"/dev/ttyS1,local,nocts", "/dev/ttyS1"},
                          {"none", nullptr},
                          {"fd:", nullptr},
                          {"fd:x", nullptr},
                          {"fd:-3", nullptr},
                          {"fd:1,2,3", nullptr},
                          {"/dev/ttyS1,fast", nullptr},
                          {"ttyS1", nullptr},
                          {"", nullptr}};
    for (const Case& c : cases) {
        auto e = pc::makeEndpoint(pcm(), c.line);
        if (c.name) {
            ASSERT_TRUE(e) << c.line;
            EXPECT_EQ(e->name(), c.name);
        } else {
            EXPECT_FALSE(e) << c.line;
        }
    }
}

TEST_F(LineSpecs, ADeviceThatCannotBeOpenedLeavesTheUartAbsent) {
    pcm().fitUart(0x3F8, 4, pc::HostEndpoint::device("/nonexistent/ttyS9", {}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(pc::inp(0x3F8 + uart::kLsr), 0xFF);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("/nonexistent/ttyS9"), std::string::npos) << said;
    EXPECT_NE(said.find("No such file or directory"), std::string::npos) << said;
    EXPECT_EQ(lk::comOpen(1, 2400, 0, 1, 8), -9);
}

TEST_F(LineSpecs, AClosedDescriptorLeavesTheUartAbsent) {
    const int closed = 900;
    ASSERT_LT(fcntl(closed, F_GETFD), 0);
    pcm().fitUart(0x3F8, 4, pc::HostEndpoint::descriptors(closed, closed));
    testing::internal::CaptureStderr();
    EXPECT_EQ(lk::comOpen(1, 2400, 0, 1, 8), -9);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not open"), std::string::npos);
}

TEST(HostEndpoint, ASocketCarriesBytesBothWaysAndItsEndDropsTheCarrier) {
    Fds f;
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    f.add(sv[0]);
    int far = f.add(sv[1]);
    auto e = pc::HostEndpoint::descriptors(sv[0], sv[0]);
    ASSERT_TRUE(e->attach());
    const int flags = fcntl(sv[0], F_GETFL);
    EXPECT_FALSE(flags & O_NONBLOCK) << "a socket keeps its flags; each call says not to block";
    EXPECT_TRUE(e->modemInputs().dcd);

    for (char c : std::string("to the caller\xFF\x00", 15)) ASSERT_TRUE(e->transmit(uint8_t(c)));
    EXPECT_EQ(readFar(far, 15, *e), std::string("to the caller\xFF\x00", 15));

    ASSERT_EQ(write(far, "from\0the caller", 15), 15);
    sync(*e);
    EXPECT_EQ(drain(*e), std::string("from\0the caller", 15));

    f.closeNow(far);
    sync(*e);
    EXPECT_FALSE(e->modemInputs().dcd) << "EOF is the caller hanging up";
    EXPECT_TRUE(e->transmit('x')) << "with no carrier output goes nowhere, as on a modem";
    e->detach();
}

// A caller's socket with 4 KB buffers, and the endpoint on the door's end.
struct SmallSocketLine {
    Fds f;
    int far = -1;
    std::shared_ptr<pc::HostEndpoint> e;
    SmallSocketLine() {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        f.add(sv[0]);
        far = f.add(sv[1]);
        const int small = 4096;
        setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        e = pc::HostEndpoint::descriptors(sv[0], sv[0]);
        EXPECT_TRUE(e->attach());
    }
    // Transmits until the endpoint's buffer and the socket are full; what was taken.
    std::string fill() {
        std::string accepted;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 1 << 20; ++i) {
                const char c = char(accepted.size() * 31 + (accepted.size() >> 9));
                if (!e->transmit(uint8_t(c))) break;
                accepted += c;
            }
            sync(*e);
        }
        return accepted;
    }
};

TEST_F(LineSpecs, ThrFillsAHostLineUntilItIsFullAndSendsNothingWithoutCarrier) {
    // THR's byte goes into the host line's output ring: the ring's room is THR's, the bytes come
    // out in order, and without a carrier they go nowhere while THR stays empty.
    SmallSocketLine s;
    auto& e = s.e;
    pcm().fitUart(0x3F8, 4, e);
    const uint16_t thr = 0x3F8 + uart::kThr, lsr = 0x3F8 + uart::kLsr;
    constexpr uint8_t kEmpty = uart::kLsrThrEmpty | uart::kLsrTransmitterEmpty;
    std::string sent;
    for (int i = 0; i < 1 << 20 && (pc::inp(lsr) & kEmpty) == kEmpty; ++i) {
        const char c = char(sent.size() * 31 + (sent.size() >> 9));
        pc::outp(thr, uint8_t(c));
        sent += c;
    }
    ASSERT_LT(sent.size(), size_t(1 << 20)) << "the host filled up and THR stayed busy";
    EXPECT_EQ(pc::inp(lsr) & kEmpty, 0);
    std::string got;
    char buf[65536];
    for (int i = 0; i < 500 && got.size() < sent.size(); ++i) {
        pcm().poll();  // THR's last byte goes once there is room
        sync(*e);
        pollfd p{s.far, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = read(s.far, buf, sizeof buf);
        if (n > 0) got.append(buf, size_t(n));
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(pc::inp(lsr) & kEmpty, kEmpty);

    s.f.closeNow(s.far);
    sync(*e);
    pcm().poll();
    ASSERT_FALSE(e->modemInputs().dcd);
    for (int i = 0; i < 100; ++i) {
        pc::outp(thr, 'x');
        ASSERT_EQ(pc::inp(lsr) & kEmpty, kEmpty) << "byte " << i << " without a carrier";
        ASSERT_EQ(e->outputRing()->waiting(), 0u) << "byte " << i << " queued for nobody";
    }
}

TEST(HostEndpoint, AFullHostHoldsOutputBackAndLosesNothing) {
    SmallSocketLine s;
    const std::string accepted = s.fill();
    ASSERT_LT(accepted.size(), size_t(1 << 20)) << "the host filled up";
    EXPECT_FALSE(s.e->transmit('z')) << "still full: THR would stay busy";
    EXPECT_EQ(readFar(s.far, accepted.size(), *s.e), accepted);
    EXPECT_TRUE(s.e->transmit('z'));
}

TEST(HostEndpoint, EveryByteTheHostTakesIsRoomForTheNext) {
    // A slow caller reads a little at a time: each byte the host took frees room for THR at once,
    // so the driver's ring moves as fast as the caller reads, not a quarter of the buffer at a
    // time.
    SmallSocketLine s;
    std::string accepted = s.fill();
    ASSERT_LT(accepted.size(), size_t(1 << 20)) << "the host filled up";
    std::string got = readFar(s.far, 8192, *s.e);
    ASSERT_EQ(got.size(), 8192u);
    std::size_t more = 0;
    for (int i = 0; i < 100 && more == 0; ++i) {
        sync(*s.e);
        for (; s.e->transmit('#'); ++more) accepted += '#';
        if (more == 0) poll(nullptr, 0, 10);
    }
    EXPECT_GT(more, 0u) << "room the host made after 8 KB read";
    EXPECT_LE(more, 8192u + 8192u);
    got += readFar(s.far, accepted.size() - got.size(), *s.e);
    EXPECT_EQ(got, accepted);
}

TEST(HostEndpoint, ASlowCallerBehindABigSocketBufferMakesRoomAsItReads) {
    // A Unix-domain socket frees send space only when its reader has taken a whole queued send:
    // behind big sends a caller reading a few hundred bytes at a time makes no room for some
    // 32 KB, minutes on a slow line.
    Fds f;
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    f.add(sv[0]);
    const int far = f.add(sv[1]);
    const int big = 256 * 1024;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    auto e = pc::HostEndpoint::descriptors(sv[0], sv[0]);
    ASSERT_TRUE(e->attach());
    std::string accepted;
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 1 << 20 && e->transmit(uint8_t('a' + accepted.size() % 23)); ++i)
            accepted += char('a' + accepted.size() % 23);
        sync(*e);
    }
    ASSERT_FALSE(e->transmit('#')) << "the endpoint and the socket are full";
    std::string got;
    char buf[300];
    bool room = false;
    while (!room && got.size() < 8192) {
        const ssize_t n = read(far, buf, sizeof buf);
        ASSERT_GT(n, 0);
        got.append(buf, size_t(n));
        sync(*e);
        room = e->transmit('#');
    }
    EXPECT_TRUE(room) << "no room after " << got.size() << " bytes read";
    if (room) accepted += '#';
    got += readFar(far, accepted.size() - got.size(), *e);
    EXPECT_EQ(got, accepted);
}

TEST(HostEndpoint, ABrokenPipeIsAHangUpNotTheEndOfTheProcess) {
    Fds f;
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    for (int fd : {in[0], in[1], out[0], out[1]}) f.add(fd);
    const int inFlags = fcntl(in[0], F_GETFL), outFlags = fcntl(out[1], F_GETFL);
    auto e = pc::HostEndpoint::descriptors(in[0], out[1]);
    ASSERT_TRUE(e->attach());
    EXPECT_EQ(fcntl(in[0], F_GETFL), inFlags) << "the BBS's descriptors keep their flags";
    f.closeNow(out[0]);  // nobody reads the door's output any more
    e->transmit('a');
    sync(*e);
    EXPECT_FALSE(e->modemInputs().dcd);
    e->detach();
    EXPECT_EQ(fcntl(in[0], F_GETFL), inFlags) << "descriptors are given back as found";
    EXPECT_EQ(fcntl(out[1], F_GETFL), outFlags);
}

TEST(HostEndpoint, APtyHasNoModemLinesAndTakesTheDoorsFormat) {
    Fds f;
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    f.add(master);
    f.add(slave);
    termios found{};
    ASSERT_EQ(tcgetattr(slave, &found), 0);
    auto e = pc::HostEndpoint::device(name, {});
    ASSERT_TRUE(e->attach());
    EXPECT_FALSE(e->hasModemLines());
    const pc::ModemInputs in = e->modemInputs();
    EXPECT_TRUE(in.cts && in.dsr && in.dcd) << "the far side's presence is the carrier";
    EXPECT_FALSE(in.ri);

    pc::LineFormat format;
    format.bitsPerSecond = 2400;
    format.dataBits = 7;
    format.parity = pc::Parity::Even;
    e->setLineFormat(format);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));  // a pty keeps 8 bits without parity whatever
    EXPECT_FALSE(t.c_lflag & (ECHO | ICANON)) << "raw: bytes, not a line editor";
    format.bitsPerSecond = 14400;  // no such host speed: the nearest
    e->setLineFormat(format);
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));

    ASSERT_EQ(write(master, "typed", 5), 5);
    std::string got;
    for (int i = 0; i < 100 && got.size() < 5; ++i) {
        pollfd p{slave, POLLIN, 0};
        poll(&p, 1, 10);
        sync(*e);
        got += drain(*e);
    }
    EXPECT_EQ(got, "typed");

    e->detach();
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_cflag, found.c_cflag) << "the device's settings are put back";
    EXPECT_EQ(t.c_lflag, found.c_lflag);
}

// Standard input/output as a Linux BBS hands it to a door: here a socket on fds 0 and 1 of a child
// process that runs the driver on a machine with host serial lines.
TEST(HostEndpoint, StandardInputOutputIsTheDefaultLine) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(sv[1]);
        dup2(sv[0], 0);
        dup2(sv[0], 1);
        close(sv[0]);
        unsetenv("GH_COM1");
        pc::MachineOptions options;
        options.hostSerialLines = true;
        options.throwOnExit = true;
        pc::installMachine(options);
        int code = 0;
        if (lk::comOpen(1, 19200, 0, 1, 8) != 0) code = 2;
        lk::comSend(1, "hello caller\r\n");
        std::string got;
        for (int i = 0; i < 20000 && got.find('!') == std::string::npos; ++i) {
            pc::idle();
            std::string part;
            lk::comReceive(1, 100, part);
            got += part;
        }
        if (got != "hi door!") code = 3;
        lk::ModemBits bits;
        for (int i = 0; i < 2000 && (lk::comModemBits(1, bits), bits.dcd); ++i) pc::idle();
        if (bits.dcd) code = 4;
        pc::machine().runExitHooks();
        _exit(code);
    }
    close(sv[0]);
    std::string got;
    char buf[256];
    while (got.find('\n') == std::string::npos) {
        const ssize_t n = read(sv[1], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    EXPECT_EQ(got, "hello caller\r\n");
    ASSERT_EQ(write(sv[1], "hi door!", 8), 8);
    shutdown(sv[1], SHUT_WR);  // the caller hangs up
    int status = 0;
    waitpid(child, &status, 0);
    close(sv[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: open failed, 3: input lost, 4: carrier stayed up";
}

}  // namespace
