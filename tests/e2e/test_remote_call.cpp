// The built program run as a Linux BBS runs a door: the caller's connection on standard input and
// output (a socketpair here), a DOOR.SYS written for the call, the sample game directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> doorSysLines(const std::string& minutesLeft) {
    return {"COM1:",
            "38400",
            "8",
            "1",
            "N",
            "Y",
            "N",
            "Y",
            "Y",
            "ALICE SMITH",
            "Springfield, IL",
            "555-123-4567",
            "555-765-4321",
            "SECRET",
            "110",
            "42",
            "01-14-26",
            std::to_string(std::stoi(minutesLeft) * 60),
            minutesLeft,
            "GR",
            "24",
            "Y",
            "1",
            "2",
            "12-31-26",
            "17",
            "Z",
            "5",
            "7",
            "250",
            "1000"};
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

std::vector<std::string> splitCrlf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

struct Ending {
    int exitCode = -1;  // -1: not a normal exit
    int signal = 0;
    std::string callerGot;  // every byte the caller received
    std::string err;        // the program's stderr
};

class RemoteCall : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        fs::copy(fs::path(GH_SOURCE_DIR) / "examples", dir_,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // GAME.CFG keeps its lines; line 1 names the test's own drop file.
        auto lines = splitCrlf(get("GAME.CFG"));
        ASSERT_GE(lines.size(), 8u) << "the sample GAME.CFG";
        lines[0] = "DOOR.SYS";
        put("GAME.CFG", crlf(lines));
    }

    // Runs ghupgrd GAME.CFG in the game directory with the caller on stdin/stdout. `hangUp`, when
    // given, sees what the caller got so far and says when the caller drops the line.
    Ending run(const std::function<bool(const std::string&)>& hangUp = {}, int socketBuffer = 0) {
        int line[2], err[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, line), 0);
        EXPECT_EQ(::pipe(err), 0);
        if (socketBuffer > 0) {
            ::setsockopt(line[0], SOL_SOCKET, SO_RCVBUF, &socketBuffer, sizeof socketBuffer);
            ::setsockopt(line[1], SOL_SOCKET, SO_SNDBUF, &socketBuffer, sizeof socketBuffer);
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(line[1], 0);
            ::dup2(line[1], 1);
            ::dup2(err[1], 2);
            ::close(line[0]);
            ::close(line[1]);
            ::close(err[0]);
            ::close(err[1]);
            if (::chdir(dir_.c_str()) != 0) ::_exit(120);
            // A BBS daemon has no controlling terminal: the door runs headless whoever runs the
            // test.
            ::setsid();
            for (const char* v : {"GH_COM1", "GH_COM2", "GH_COM3", "GH_COM4"}) ::unsetenv(v);
            ::execl(GHUPGRD_PATH, "ghupgrd", "GAME.CFG", static_cast<char*>(nullptr));
            ::_exit(121);
        }
        ::close(line[1]);
        ::close(err[1]);

        Ending ending;
        int callerFd = line[0];
        int errFd = err[0];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        char buffer[65536];
        while (callerFd >= 0 || errFd >= 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the door did not end within a minute";
                ::kill(pid, SIGKILL);
                break;
            }
            std::vector<pollfd> fds;
            if (callerFd >= 0) fds.push_back({callerFd, POLLIN, 0});
            if (errFd >= 0) fds.push_back({errFd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
            for (const pollfd& p : fds) {
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
                std::string& into = p.fd == errFd ? ending.err : ending.callerGot;
                if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
                if (n <= 0) {
                    ::close(p.fd);
                    (p.fd == errFd ? errFd : callerFd) = -1;
                } else if (p.fd == callerFd && hangUp && hangUp(ending.callerGot)) {
                    ::close(callerFd);  // the caller hangs up
                    callerFd = -1;
                }
            }
        }
        if (callerFd >= 0) ::close(callerFd);
        if (errFd >= 0) ::close(errFd);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status)) ending.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
        return ending;
    }

    // The screen the welcome counter in open.fil picks: open0.ans for 0, else open1.ans.
    std::string welcomeScreen() {
        const int n = std::stoi(get("open.fil"));
        return get(n >= 1 ? "open1.ans" : "open0.ans");
    }

    // The number of cases the sample game makes a day: GAME.CFG line 8.
    int casesPerDay() { return std::stoi(splitCrlf(get("GAME.CFG"))[7]); }
};

TEST_F(RemoteCall, CallerReceivesTheRun) {
    put("DOOR.SYS", crlf(doorSysLines("60")));
    const std::string screen = welcomeScreen();
    const Ending end = run();
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const std::string& got = end.callerGot;

    EXPECT_NE(got.find('\x0C'), std::string::npos) << "form feed";
    EXPECT_NE(got.find("\x1b["), std::string::npos) << "colour sequences";
    // Every line of the welcome screen the counter picks reaches the caller as it stands.
    ASSERT_FALSE(screen.empty());
    for (const auto& line : splitCrlf(screen)) EXPECT_NE(got.find(line), std::string::npos) << line;

    const std::size_t progress = got.find("\x1b[22;1f");
    ASSERT_NE(progress, std::string::npos);
    EXPECT_NE(got.find("Creating today's Murder Cases:", progress), std::string::npos);
    const std::size_t lastCount = got.rfind("\x1b[22;33f");
    ASSERT_NE(lastCount, std::string::npos);
    EXPECT_NE(got.find(" " + std::to_string(casesPerDay()), lastCount), std::string::npos);
    // A run that ends its work exits without the shutdown: the BBS's file is as it wrote it.
    EXPECT_EQ(got.find("Closing Door"), std::string::npos);
    EXPECT_EQ(get("DOOR.SYS"), crlf(doorSysLines("60")));
}

TEST_F(RemoteCall, TimeUpEndsThroughTheShutdown) {
    put("DOOR.SYS", crlf(doorSysLines("0")));
    const Ending end = run();
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const std::string& got = end.callerGot;
    const std::size_t sorry = got.find("Sorry, but your time is up!");
    const std::size_t closing = got.find("Closing Door ");
    const std::size_t click = got.find("Click!");
    ASSERT_NE(sorry, std::string::npos) << got;
    ASSERT_NE(closing, std::string::npos) << got;
    ASSERT_NE(click, std::string::npos) << got;
    EXPECT_LT(sorry, closing);
    EXPECT_LT(closing, click);
    EXPECT_NE(got.find("Returning you to ", click), std::string::npos);
    EXPECT_EQ(got.find("Creating today's Murder Cases:"), std::string::npos);

    // The drop file as the shutdown gives it back: no time left, the rest of the call kept.
    auto expected = doorSysLines("0");
    const std::vector<std::pair<int, std::string>> written = {{2, " 38400 "},
                                                              {3, " 8 "},
                                                              {4, " 1 "},
                                                              {11, "Springfield, IL         "},
                                                              {12, "555-123-4567 "},
                                                              {14, "SECRET      "},
                                                              {15, " 110 "},
                                                              {16, " 42 "},
                                                              {17, "01-14-26            "},
                                                              {18, " 0 "},
                                                              {19, " 0 "},
                                                              {21, " 24 "},
                                                              {23, "1" + std::string(49, ' ')},
                                                              {24, " 2 "},
                                                              {25, "12-31-26  "},
                                                              {26, " 17 "},
                                                              {27, "Z    "},
                                                              {28, " 5 "},
                                                              {29, " 7 "},
                                                              {30, " 250 "},
                                                              {31, " 1000 "},
                                                              {13, "555-765-4321 "}};
    for (const auto& [n, text] : written) expected[static_cast<std::size_t>(n - 1)] = text;
    EXPECT_EQ(get("DOOR.SYS"), crlf(expected));
    EXPECT_FALSE(fs::exists(file("DOOR.SY$")));
}

TEST_F(RemoteCall, HangUpDuringALongWelcomeScreen) {
    // A welcome screen far longer than the line holds: the caller hangs up once it has begun.
    std::string longScreen;
    for (int i = 1; i <= 20000; ++i)
        longScreen += "@X0BLine " + std::to_string(i) + " of a long welcome screen\r\n";
    put("open0.ans", longScreen);
    put("open1.ans", longScreen);
    put("DOOR.SYS", crlf(doorSysLines("60")));

    const Ending end = run(
        [](const std::string& got) { return got.find("Line 200 of") != std::string::npos; }, 4096);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(end.callerGot.find("Line 20000 of"), std::string::npos);
    // Headless, the sysop's local lines go to stderr, which the BBS logs.
    EXPECT_NE(end.err.find("Carrier Dropped..."), std::string::npos) << end.err;
    const auto lines = splitCrlf(get("DOOR.SYS"));
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], "COM1:");
    EXPECT_TRUE(lines[18] == " 60 " || lines[18] == " 59 ") << lines[18];  // a minute may pass
    EXPECT_EQ(lines[19], "GR");
    EXPECT_FALSE(fs::exists(file("DOOR.SY$")));
}

}  // namespace
