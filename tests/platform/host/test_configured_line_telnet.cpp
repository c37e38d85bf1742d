// What the host speaks on a line decides its filter: telnet the host negotiated already (a
// DOOR32.SYS comm type 2 line) is taken out and answered only on a socket handed over, and the
// door offers nothing of its own there; a line the sysop marks ,telnet gets the door's offers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/host/configured_line.h"
#include "platform/host/line_spec.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace std::string_literals;

// What the far side has received within about half a second once `want` bytes are there; the door
// reads what arrives meanwhile (telnet is answered as the door reads).
std::string farReads(int fd, pc::LineEndpoint& e, std::size_t want) {
    std::string got;
    for (int i = 0; i < 50 && got.size() < want; ++i) {
        std::vector<pollfd> fds;
        e.addPollFds(fds);
        e.pump();
        for (uint8_t byte = 0; e.receive(byte);) {
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, std::size_t(n));
    }
    return got;
}

class HostTelnet : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0);
        ASSERT_EQ(pipe(pipe_), 0);
    }
    void TearDown() override {
        for (int fd : {sv_[0], sv_[1], pipe_[0], pipe_[1]}) close(fd);
        TestWorld::TearDown();
    }
    std::shared_ptr<pc::LineEndpoint> line(const std::string& text) {
        const auto setting = pc::parseLineSpec(text);
        EXPECT_TRUE(setting) << text;
        return setting ? pc::makeEndpoint(pcm(), *setting) : nullptr;
    }
    int sv_[2] = {-1, -1};
    int pipe_[2] = {-1, -1};
};

TEST_F(HostTelnet, TheLineSpecKeepsWhatTheHostSpeaks) {
    const auto setting = pc::parseLineSpec("fd:5,negotiated,utf8");
    ASSERT_TRUE(setting);
    EXPECT_TRUE(setting->negotiated);
    EXPECT_FALSE(setting->telnet);
    EXPECT_EQ(pc::formatLineSpec(*setting), "fd:5,negotiated,utf8");
}

TEST_F(HostTelnet, OnlyASocketHandedOverSpeaksTheHostsTelnet) {
    const std::string socket = std::to_string(sv_[0]);
    const std::string pipe = std::to_string(pipe_[0]) + "," + std::to_string(pipe_[1]);
    EXPECT_EQ(line("fd:" + socket + ",negotiated")->name(), "descriptor " + socket + " (telnet)");
    EXPECT_EQ(line("fd:" + pipe + ",negotiated")->name(), "descriptors " + pipe);
    EXPECT_EQ(line("stdio,negotiated")->name(), "standard input/output");
    EXPECT_EQ(line("stdio,telnet")->name(), "standard input/output (telnet)");
}

TEST_F(HostTelnet, TheHostsTelnetIsAnsweredButNotOffered) {
    const auto e = line("fd:" + std::to_string(sv_[0]) + ",negotiated");
    ASSERT_TRUE(e->attach());
    ASSERT_TRUE(e->transmit('\f'));
    ASSERT_TRUE(e->transmit(0xFF));
    EXPECT_EQ(farReads(sv_[1], *e, 3), "\f\xFF\xFF"s) << "no offer first; FFh doubled";
    ASSERT_EQ(write(sv_[1], "\xFF\xFD\x01", 3), 3);  // DO ECHO
    EXPECT_EQ(farReads(sv_[1], *e, 3), "\xFF\xFB\x01"s) << "WILL ECHO";
    e->detach();
}

TEST_F(HostTelnet, ALineTheSysopMarksTelnetGetsTheDoorsOffers) {
    const auto e = line("fd:" + std::to_string(sv_[0]) + ",telnet");
    ASSERT_TRUE(e->attach());
    EXPECT_EQ(farReads(sv_[1], *e, 9).substr(0, 3), "\xFF\xFB\x01"s) << "WILL ECHO first";
    e->detach();
}

}  // namespace
