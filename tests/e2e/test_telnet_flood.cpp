// The built program with a caller on its telnet connection (one end of a socketpair handed over
// as descriptor 5 by DOOR32.SYS): a caller that floods option requests and reads nothing, one
// that sends thousands of NULs before each key, and a modern terminal that shows UTF-8.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DropFileLines.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TestWorld.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHostsDescriptor = 5;

// The door's peak resident memory so far, from /proc (kB); -1 once it is gone.
long peakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

class TelnetCaller : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        samplegame::copyInto(dir_);
        ASSERT_NO_FATAL_FAILURE(samplegame::changeGameCfg(dir_, {{1, "DOOR32.SYS"}}));
        put("DOOR32.SYS", droplines::crlf(droplines::door32Lines()));  // comm type 2: telnet
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (caller_ >= 0) ::close(caller_);
        TestWorld::TearDown();
    }

    void welcome(const std::string& screen) {
        put("open0.ans", screen);
        put("open1.ans", screen);
    }

    // Starts the door as a host does, the caller's end of the connection kept here.
    void start(const char* option = nullptr) {
        int line[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, line), 0);
        const std::string err = (dir_ / "stderr.txt").string();
        // The environment as the test has it, no GH_COMn (the drop file names the line), and a
        // sanitizer build without its quarantine of freed memory, which would count as the door's.
        std::vector<std::string> env;
        std::string asan = "ASAN_OPTIONS=quarantine_size_mb=0";
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("GH_COM", 0) == 0) continue;
            if (v.rfind("ASAN_OPTIONS=", 0) == 0)
                asan = v + (v.size() > 13 ? ":" : "") + "quarantine_size_mb=0";
            else
                env.push_back(v);
        }
        env.push_back(asan);
        std::vector<char*> envp;
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<char*> argv = {const_cast<char*>("ghupgrd"), const_cast<char*>("GAME.CFG")};
        if (option) argv.push_back(const_cast<char*>(option));
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(errFd, 2);
            ::dup2(line[1], kHostsDescriptor);
            for (int fd : {line[0], line[1], null, errFd})
                if (fd > 2 && fd != kHostsDescriptor) ::close(fd);
            if (::chdir(dir_.c_str()) != 0) ::_exit(120);
            ::setsid();
            ::execve(GHUPGRD_PATH, argv.data(), envp.data());
            ::_exit(121);
        }
        ::close(line[1]);
        caller_ = line[0];
        ::fcntl(caller_, F_SETFL, O_NONBLOCK);
    }

    // Reads what the door sends until `count` copies of `text` have come (or 20 s have passed).
    bool readUntil(const std::string& text, std::size_t count = 1) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        for (;;) {
            std::size_t seen = 0;
            for (std::size_t at = got_.find(text); at != std::string::npos;
                 at = got_.find(text, at + text.size()))
                ++seen;
            if (seen >= count) return true;
            if (Clock::now() > deadline) return false;
            pollfd p{caller_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[65536];
            const ssize_t n = ::read(caller_, buffer, sizeof buffer);
            if (n <= 0) return false;
            got_.append(buffer, std::size_t(n));
        }
    }

    // Sends all of it, waiting while the line is full; false when the door has closed it.
    bool sendAll(const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n =
                ::send(caller_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                at += std::size_t(n);
                continue;
            }
            if (errno != EAGAIN) return false;
            pollfd p{caller_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
        return true;
    }

    // Waits up to `seconds` for the door's exit; its exit code (-1: killed or still running)
    // and its peak resident memory.
    int waitForExit(int seconds, long& peakKb) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        struct rusage usage {};
        while (::wait4(pid_, &status, WNOHANG, &usage) == 0) {
            if (Clock::now() > deadline) return -1;
            ::usleep(10000);
        }
        pid_ = -1;
        peakKb = usage.ru_maxrss;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    int caller_ = -1;
    std::string got_;
};

// A caller at the welcome screen's key prompt sends option requests, DO and DONT echo in turn,
// and reads nothing: the door answers a few, takes the caller as gone within a bounded amount of
// input, and leaves by the carrier-loss way, its memory near what a call needs.
TEST_F(TelnetCaller, FloodOfOptionRequestsWithoutReadingLeavesTheDoorsMemoryBounded) {
    welcome("Hello\r\n@WAIT@Bye\r\n");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(readUntil("ANY KEY")) << got_;

    // The whole run needs some 11 MB; 64 MB leaves room. (A sanitizer build runs with no
    // quarantine of freed memory here, which would hold the run's freed blocks.)
    constexpr long kMostKb = 64 * 1024;
    constexpr std::size_t kFlood = 128u << 20;
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += "\xFF\xFD\x01\xFF\xFE\x01";
    long peakKb = 0;
    std::size_t sent = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (sent < kFlood && Clock::now() < deadline) {
        const ssize_t n = ::send(caller_, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += std::size_t(n);
        } else if (errno == EAGAIN) {
            pollfd p{caller_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            break;  // the door has closed the connection
        }
        const long now = peakResidentKb(pid_);
        if (now < 0) break;
        peakKb = std::max(peakKb, now);
        if (peakKb > kMostKb) break;
    }
    EXPECT_LE(peakKb, kMostKb) << "after " << sent << " bytes of requests";
    long finalPeakKb = 0;
    EXPECT_EQ(waitForExit(30, finalPeakKb), 0) << "the door ends as on a lost carrier";
    EXPECT_LE(finalPeakKb, kMostKb);
    EXPECT_LT(sent, kFlood) << "the door stopped taking the flood";
    const std::string err = get("stderr.txt");
    EXPECT_NE(err.find("taken as gone"), std::string::npos) << err;
    EXPECT_NE(err.find("Carrier Dropped"), std::string::npos) << err;
}

// Before each key the caller's client sends 30,000 NULs (padding the door drops): every key
// still reaches its prompt, none pushed out by the NULs in front of it.
TEST_F(TelnetCaller, KeysBehindAFloodOfNulsAreNotLost) {
    constexpr int kPrompts = 12;
    std::string screen = "Hello\r\n";
    for (int i = 0; i < kPrompts; ++i) screen += "@WAIT@Step " + std::to_string(i) + "\r\n";
    welcome(screen + "Bye\r\n");
    ASSERT_NO_FATAL_FAILURE(start());
    for (int i = 0; i < kPrompts; ++i) {
        ASSERT_TRUE(readUntil("ANY KEY", std::size_t(i) + 1)) << "prompt " << i << " never came";
        ASSERT_TRUE(sendAll(std::string(30000, '\0') + "x")) << "prompt " << i;
    }
    ASSERT_TRUE(readUntil("Bye")) << "a key was lost: the door still waits";
    long peakKb = 0;
    EXPECT_EQ(waitForExit(30, peakKb), 0);
}

// A UTF-8 terminal takes a form feed as a line feed: the door's clear screen reaches it as the
// ANSI home and erase that clear it there.
TEST_F(TelnetCaller, ClearScreenOnAUtf8LineIsAnsi) {
    welcome("\xC9\xCD\xBB Hello\r\n@WAIT@Bye\r\n");
    ASSERT_NO_FATAL_FAILURE(start("utf8"));
    ASSERT_TRUE(readUntil("ANY KEY")) << got_;
    const std::size_t hello = got_.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 Hello");
    ASSERT_NE(hello, std::string::npos) << got_;
    EXPECT_EQ(got_.substr(0, hello).find('\x0C'), std::string::npos) << got_;
    EXPECT_NE(got_.substr(0, hello).find("\x1b[H\x1b[2J"), std::string::npos) << got_;
    ASSERT_TRUE(sendAll("x"));
    ASSERT_TRUE(readUntil("Bye"));
    long peakKb = 0;
    EXPECT_EQ(waitForExit(30, peakKb), 0);
}

}  // namespace
