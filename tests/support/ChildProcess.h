#pragma once
// A built program run as a Linux BBS runs a door: in a session of its own (no controlling
// terminal), the caller's connection on its standard input and output (one end of a socketpair,
// the test holding the other) and its standard error on a pipe; everything the caller receives
// and the program's stderr collected until both close, then its exit. Or, as hosts that hand over
// an inherited socket run it, the caller on another descriptor and stdin/stdout pipes of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testchild {

// In a forked child: a new session whose controlling terminal is the pty's slave, on standard
// input, output and error, as a pty-based BBS (forkpty) starts a door.
inline void takePtyAsTerminal(int slave) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    if (slave > 2) ::close(slave);
}

struct Run {
    std::string program;                // the path executed
    std::vector<std::string> argv;      // argv[0] included
    std::filesystem::path dir;          // the working directory
    std::vector<std::string> unsetEnv;  // variables the program must not inherit
    // Sees what the caller got so far after each read; true: the caller drops the line.
    std::function<bool(const std::string&)> hangUp;
    int socketBuffer = 0;        // above 0: the line's receive and send buffers at that size
    int readBytesPerSecond = 0;  // above 0: the caller reads no faster than this
    // 0 or above: the caller's end is this descriptor of the program, and its standard input is
    // an empty pipe held open and its standard output a pipe collected in Ending.out.
    int callerFd = -1;
    // The caller's side of a conversation: sees what it got so far after each read and about
    // every 50 ms, and sends by calling `send`.
    std::function<void(const std::string& got, const std::function<void(std::string_view)>& send)>
        talk;
};

struct Ending {
    int exitCode = -1;  // -1: not a normal exit
    int signal = 0;
    std::string callerGot;  // every byte the caller received
    std::string err;        // the program's stderr
    std::string out;        // its stdout, when the caller is on another descriptor
};

// Runs it to its end; a run that takes over a minute fails the test and is killed.
inline Ending runWithCaller(const Run& run) {
    int line[2], err[2], in[2] = {-1, -1}, out[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, line), 0);
    EXPECT_EQ(::pipe(err), 0);
    const bool elsewhere = run.callerFd >= 0;
    if (elsewhere) {
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
    }
    if (run.socketBuffer > 0) {
        ::setsockopt(line[0], SOL_SOCKET, SO_RCVBUF, &run.socketBuffer, sizeof run.socketBuffer);
        ::setsockopt(line[1], SOL_SOCKET, SO_SNDBUF, &run.socketBuffer, sizeof run.socketBuffer);
    }
    std::vector<char*> argv;
    for (const std::string& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int callerEnd = ::fcntl(line[1], F_DUPFD, 100);
        ::dup2(elsewhere ? in[0] : line[1], 0);
        ::dup2(elsewhere ? out[1] : line[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {line[0], line[1], err[0], err[1], in[0], in[1], out[0], out[1]})
            if (fd > 2) ::close(fd);
        if (elsewhere) ::dup2(callerEnd, run.callerFd);
        ::close(callerEnd);
        if (::chdir(run.dir.c_str()) != 0) ::_exit(120);
        // A BBS daemon has no controlling terminal: the door runs headless whoever runs the test.
        ::setsid();
        for (const std::string& v : run.unsetEnv) ::unsetenv(v.c_str());
        ::execv(run.program.c_str(), argv.data());
        ::_exit(121);
    }
    ::close(line[1]);
    ::close(err[1]);
    if (elsewhere) {
        ::close(in[0]);
        ::close(out[1]);
    }

    Ending ending;
    int callerFd = line[0];
    int errFd = err[0];
    int outFd = out[0];
    const auto send = [&callerFd](std::string_view bytes) {
        if (callerFd >= 0) {
            EXPECT_EQ(::write(callerFd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        }
    };
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::seconds(60);
    char buffer[65536];
    while (callerFd >= 0 || errFd >= 0 || outFd >= 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline) {
            ADD_FAILURE() << "the door did not end within a minute";
            ::kill(pid, SIGKILL);
            break;
        }
        // A slow caller takes what its speed allows by now, and waits a little when that is none.
        std::size_t callerMay = sizeof buffer;
        if (run.readBytesPerSecond > 0) {
            const double seconds = std::chrono::duration<double>(now - started).count();
            const double allowed =
                seconds * run.readBytesPerSecond - double(ending.callerGot.size());
            callerMay = allowed < 1 ? 0 : std::min(sizeof buffer, std::size_t(allowed));
        }
        std::vector<pollfd> fds;
        if (callerFd >= 0 && callerMay > 0) fds.push_back({callerFd, POLLIN, 0});
        if (errFd >= 0) fds.push_back({errFd, POLLIN, 0});
        if (outFd >= 0) fds.push_back({outFd, POLLIN, 0});
        const int wait = run.talk ? 50 : callerMay > 0 ? 1000 : 5;
        const int ready = ::poll(fds.data(), fds.size(), wait);
        if (run.talk) run.talk(ending.callerGot, send);
        if (ready <= 0) continue;
        for (const pollfd& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const bool caller = p.fd == callerFd;
            const ssize_t n = ::read(p.fd, buffer, caller ? callerMay : sizeof buffer);
            std::string& into = caller ? ending.callerGot : p.fd == errFd ? ending.err : ending.out;
            if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
            if (n <= 0) {
                ::close(p.fd);
                (caller ? callerFd : p.fd == errFd ? errFd : outFd) = -1;
            } else if (p.fd == callerFd && run.hangUp && run.hangUp(ending.callerGot)) {
                ::close(callerFd);  // the caller hangs up
                callerFd = -1;
            }
        }
    }
    if (callerFd >= 0) ::close(callerFd);
    if (errFd >= 0) ::close(errFd);
    if (outFd >= 0) ::close(outFd);
    if (elsewhere) ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) ending.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    return ending;
}

}  // namespace testchild
