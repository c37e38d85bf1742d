#pragma once
// The built program started as a Linux BBS starts a door, the test its caller on the other end:
// on a pty that is the door's controlling terminal and its standard input, output and error (as
// forkpty makes it), or on a socket as standard input/output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace hostcall {

using namespace std::chrono_literals;

// The door running with the test as its caller on one descriptor (a pty's master or a socket).
class Caller {
  public:
    // How the child is made: a pty (setsid, the slave its controlling terminal on 0/1/2), or a
    // socketpair on 0/1 (stderr to /dev/null) with the given variables set.
    struct Start {
        bool pty = false;
        std::vector<std::pair<std::string, std::string>> env;
        // 3 or above: a descriptor of the host's own that it does not hand over (open on
        // /dev/null there). Every other descriptor above 2 is closed, as hosts start a door.
        int hostsOwnFd = -1;
    };
    Caller(const std::filesystem::path& dir, const Start& how) {
        int child = -1;
        if (how.pty) {
            winsize size{25, 80, 0, 0};
            EXPECT_EQ(openpty(&fd_, &child, nullptr, nullptr, &size), 0);
        } else {
            int sv[2];
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
            fd_ = sv[0];
            child = sv[1];
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fd_);
            if (how.pty) {
                testchild::takePtyAsTerminal(child);
            } else {
                setsid();
                dup2(child, 0);
                dup2(child, 1);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 2);
                if (child > 2) close(child);
            }
            for (int fd = 3; fd < 16; ++fd) close(fd);
            if (how.hostsOwnFd >= 3) {
                const int null = open("/dev/null", O_RDWR);
                if (null != how.hostsOwnFd) dup2(null, how.hostsOwnFd), close(null);
            }
            if (chdir(dir.c_str()) != 0) _exit(120);
            for (const char* v : {"GH_COM1", "GH_COM2", "GH_COM3", "GH_COM4"}) unsetenv(v);
            for (const auto& [name, value] : how.env) setenv(name.c_str(), value.c_str(), 1);
            execl(GHUPGRD_PATH, "ghupgrd", "GAME.CFG", static_cast<char*>(nullptr));
            _exit(121);
        }
        close(child);
    }
    ~Caller() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        hangUp();
    }

    // Reads what comes until `enough` says so or the time is up; false on the time.
    bool readUntil(const std::function<bool(const std::string&)>& enough,
                   std::chrono::milliseconds most) {
        const auto deadline = std::chrono::steady_clock::now() + most;
        while (!enough(got)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || fd_ < 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, int(std::min<long>(left.count(), 50))) <= 0) continue;
            char buf[65536];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) {
                hangUp();  // the door closed the line (or a pty's EIO at its end)
                return enough(got);
            }
            got.append(buf, size_t(n));
        }
        return true;
    }
    bool sawText(const std::string& text, std::chrono::milliseconds most = 20s) {
        return readUntil([&](const std::string& g) { return g.find(text) != std::string::npos; },
                         most);
    }
    // Everything until the door ends; its exit code (-1: not a normal exit, or not within 30 s).
    int finish() {
        readUntil([](const std::string&) { return false; }, 30s);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            usleep(10'000);
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool running() { return waitpid(pid_, nullptr, WNOHANG) == 0; }
    void send(const std::string& bytes) {
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void hangUp() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    std::string got;

  private:
    int fd_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
};

}  // namespace hostcall
