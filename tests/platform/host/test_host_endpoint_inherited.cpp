// A terminal the BBS hands its door (an inherited descriptor on a pty here): the line takes it for
// the caller without touching what the BBS shares with it, and gives it back as it was found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_endpoint.h"

namespace {

void sync(pc::LineEndpoint& e) {
    std::vector<pollfd> fds;
    e.addPollFds(fds);
    e.pump();
}

std::string drain(pc::LineEndpoint& e) {
    std::string got;
    for (int i = 0; i < 200 && got.empty(); ++i) {
        usleep(1000);
        sync(e);
        for (uint8_t b = 0; e.receive(b);) got += char(b);
    }
    return got;
}

class InheritedPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        termios t{};
        ASSERT_EQ(tcgetattr(slave_, &t), 0);
        t.c_cflag |= HUPCL;
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
        ASSERT_EQ(tcgetattr(slave_, &found_), 0);
        flags_ = fcntl(slave_, F_GETFL);
    }
    void TearDown() override {
        if (master_ >= 0) close(master_);
        close(slave_);
    }
    int master_ = -1, slave_ = -1, flags_ = 0;
    termios found_{};
};

TEST_F(InheritedPty, TheBbssDescriptorKeepsItsFlagsAndNoByteYetIsNoHangUp) {
    auto e = pc::HostEndpoint::descriptors(slave_, slave_);
    ASSERT_TRUE(e->attach());
    EXPECT_EQ(fcntl(slave_, F_GETFL), flags_) << "never made non-blocking: a kill -9 leaves it so";
    termios raw{};
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));

    // Someone else sets the terminal to return at once with nothing (as a console in raw mode
    // did): a read of nothing is still no byte yet, not the end of the call.
    raw.c_cc[VMIN] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    for (int i = 0; i < 5; ++i) sync(*e);
    EXPECT_TRUE(e->modemInputs().dcd);

    ASSERT_EQ(write(master_, "hi", 2), 2);
    EXPECT_EQ(drain(*e), "hi");
    for (char c : std::string("to the caller")) ASSERT_TRUE(e->transmit(uint8_t(c)));
    sync(*e);
    char buf[64] = {};
    pollfd p{master_, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 2000), 0);
    EXPECT_EQ(std::string(buf, size_t(read(master_, buf, sizeof buf))), "to the caller");

    close(master_);  // the caller's side goes away: a real hang-up
    master_ = -1;
    for (int i = 0; i < 100 && e->modemInputs().dcd; ++i) {
        usleep(1000);
        sync(*e);
    }
    EXPECT_FALSE(e->modemInputs().dcd);
    e->detach();
}

TEST_F(InheritedPty, GivenBackAsFoundButWithoutHangUpOnClose) {
    auto e = pc::HostEndpoint::descriptors(slave_, slave_);
    ASSERT_TRUE(e->attach());
    e->detach();
    termios back{};
    ASSERT_EQ(tcgetattr(slave_, &back), 0);
    EXPECT_FALSE(back.c_cflag & HUPCL) << "the door's last close must not hang up the caller";
    EXPECT_EQ(back.c_cflag | HUPCL, found_.c_cflag);
    EXPECT_EQ(back.c_lflag, found_.c_lflag);
    EXPECT_EQ(back.c_iflag, found_.c_iflag);
    EXPECT_EQ(back.c_oflag, found_.c_oflag);
    EXPECT_EQ(fcntl(slave_, F_GETFL), flags_);
}

// The kernel keeps a pty at 8 bits without parity, so the modes are checked as computed.
TEST(CallerModes, ALineAtTheBbssSpeedKeepsItsCharacterFormat) {
    termios found{};
    found.c_cflag = CS7 | PARENB | CSTOPB | CREAD | HUPCL;
    found.c_lflag = ICANON | ECHO | ISIG;
    found.c_iflag = ICRNL | IXON;
    found.c_oflag = OPOST | ONLCR;
    const termios kept = pc::HostEndpoint::callerModes(found, true);
    EXPECT_EQ(kept.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), tcflag_t(CS7 | PARENB | CSTOPB))
        << "a 7E2 caller stays 7E2";
    EXPECT_EQ(kept.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(kept.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(kept.c_oflag & OPOST, 0u);
    EXPECT_EQ(kept.c_cc[VMIN], 1) << "a read waits for a byte: nothing read is never the end";
    const termios own = pc::HostEndpoint::callerModes(found, false);
    EXPECT_EQ(own.c_cflag & (CSIZE | PARENB), tcflag_t(CS8))
        << "a device of the door's own is 8 bits, no parity, until the door programs it";
}

}  // namespace
