#pragma once
// A game directory of a given size for the nightly run's hostile tests, and what a board must
// look like after a run: the sample's layout, screens and daily file, a GAME.CFG for `players`
// players and `cases` cases a day, and a user.mdr in which two players in three played today.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestWorld.h"

namespace nightly {

namespace fs = std::filesystem;
using testworld::readBytes;
using testworld::writeBytes;

// Today (or another day) in the user file's form, mm-dd-yyyy, by the local clock the run reads.
inline std::string localDate(int offsetDays = 0) {
    std::time_t now = std::time(nullptr) + std::time_t(offsetDays) * 86400;
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%m-%d-%Y", &local);
    return buf;
}

// Every file of a directory by name.
using Files = std::map<std::string, std::string>;
inline Files filesOf(const fs::path& dir) {
    Files files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = readBytes(e.path());
    return files;
}

inline void putFiles(const fs::path& dir, const Files& files) {
    fs::create_directories(dir);
    for (const auto& [name, bytes] : files) writeBytes(dir / name, bytes);
}

inline Files makeBoard(int players, int cases) {
    Files board;
    for (const char* name : {"murder1.leg", "Daily.fil", "open0.ans", "open1.ans", "open.fil"})
        board[name] = readBytes(fs::path(GH_SOURCE_DIR) / "examples" / name);
    board["GAME.CFG"] =
        "C:\\BBS\\NODE1\\DOOR.SYS\r\nThe Lamplight BBS\r\nMorgan\r\nFairweather\r\n"
        "Gravewood Hall 1.50\r\n" +
        std::to_string(players) + "\r\n1\r\n" + std::to_string(cases) + "\r\n";
    const std::string sample = readBytes(fs::path(GH_SOURCE_DIR) / "examples" / "user.mdr");
    std::string users;
    for (int r = 1; r <= players; ++r) {
        std::string record = sample.substr(0, 101);
        record.replace(40, 10, localDate(r % 3 == 0 ? -1 : 0));
        record.replace(70, 11, "7   4 12  9");  // yesterday's play, reset by the run
        users += record;
    }
    board["user.mdr"] = users;
    return board;
}

struct Started {
    pid_t pid = -1;
    fs::path errFile;
};

// Starts ghupgrd in dir as cron starts it: a session of its own, no terminal, input from
// /dev/null (or the caller's line on `line`), stderr to a file beside dir. `before` runs in the
// child just before the program (joining a namespace, say); `tag` tells the stderr files of runs
// in one directory apart.
template <typename Before>
Started startRun(const fs::path& dir, const std::vector<std::string>& args, int line, Before before,
                 const std::string& tag = "") {
    Started run;
    run.errFile = dir.parent_path() / (dir.filename().string() + tag + ".err");
    int err = ::open(run.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> argv{GHUPGRD_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // A signal sent to the run the moment it starts is the run's, not the test's: the handlers
    // of a machine this test process built (which the child inherits until it execs) would
    // swallow it. Held over the fork, it reaches the child once its dispositions are the ones
    // exec gives (handlers back to the default, ignored signals still ignored).
    sigset_t all, was;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &was);
    run.pid = ::fork();
    if (run.pid == 0) {
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction now {};
            if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN &&
                now.sa_handler != SIG_DFL)
                ::signal(sig, SIG_DFL);
        }
        ::sigprocmask(SIG_SETMASK, &was, nullptr);
        ::setsid();
        before();
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        int in = line >= 0 ? line : ::open("/dev/null", O_RDWR);
        ::dup2(in, 0);
        ::dup2(line >= 0 ? line : ::open("/dev/null", O_WRONLY), 1);
        ::dup2(err, 2);
        ::execv(GHUPGRD_PATH, cargv.data());
        ::_exit(127);
    }
    ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
    ::close(err);
    return run;
}

inline Started startRun(const fs::path& dir, const std::vector<std::string>& args, int line = -1,
                        const std::string& tag = "") {
    return startRun(
        dir, args, line, [] {}, tag);
}

struct Ended {
    int code = -1;  // exit code, or 128 + signal
    std::string err;
};

// status: the wait status when the run has been waited for already.
inline Ended waitFor(const Started& run, int status = -1) {
    if (status == -1) ::waitpid(run.pid, &status, 0);
    Ended e;
    e.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    e.err = readBytes(run.errFile);
    fs::remove(run.errFile);
    return e;
}

inline Ended runToEnd(const fs::path& dir) {
    return waitFor(startRun(dir, {"GAME.CFG", "LOCAL2"}));
}

// The number lines of a day file, or -1 when a line is not one (a torn file).
inline int numberLines(const std::string& bytes) {
    int n = 0;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = bytes.substr(start, end - start);
        if (line.size() < 2 || line.back() != ' ') return -1;
        ++n;
    }
    return start == bytes.size() ? n : -1;
}

// What must hold of a board at any moment, killed or not: each day file whole, every player's
// copy equal to its day file, user.mdr and open.fil each as they were or as the run leaves
// them. Names the run's side files left behind in `strays`.
inline void expectWhole(const Files& now, const Files& before, const Files& clean,
                        std::vector<std::string>* strays = nullptr) {
    for (const auto& [name, bytes] : now) {
        const bool caseFamily = name.rfind("case", 0) == 0, cordFamily = name.rfind("cord", 0) == 0;
        if (!caseFamily && !cordFamily) continue;
        const std::string ext = name.size() > 6 && name[5] == '.' ? name.substr(6) : "";
        if (ext == "mas") {
            const int lines = numberLines(bytes);
            if (caseFamily)
                EXPECT_TRUE(lines >= 38 && lines <= 68) << name << " torn: " << lines;
            else
                EXPECT_EQ(lines, 1175) << name << " torn";
        } else if (!ext.empty() && ext.find_first_not_of("0123456789") == std::string::npos) {
            auto day = now.find(name.substr(0, 6) + "mas");
            ASSERT_NE(day, now.end()) << name << " without its day file";
            EXPECT_EQ(bytes, day->second) << name << " is not its day file";
        } else if (strays) {
            strays->push_back(name);
        } else {
            ADD_FAILURE() << "stray file " << name;
        }
    }
    for (const char* name : {"user.mdr", "open.fil"}) {
        auto it = now.find(name);
        ASSERT_NE(it, now.end()) << name << " gone";
        if (std::string(name) == "open.fil") {
            EXPECT_TRUE(it->second == before.at(name) || it->second == clean.at(name))
                << "open.fil torn: " << it->second;
            continue;
        }
        const std::string &was = before.at(name), &after = clean.at(name);
        ASSERT_EQ(it->second.size(), was.size()) << "user.mdr torn";
        for (size_t at = 0; at < was.size(); at += 101) {
            const std::string record = it->second.substr(at, 101);
            EXPECT_TRUE(record == was.substr(at, 101) || record == after.substr(at, 101))
                << "user.mdr record " << at / 101 + 1 << " torn";
        }
    }
}

// A board as a clean run leaves it: the clean run's names and records; the day's cases are drawn
// anew, so those are held to being whole and copied alike.
inline void expectLikeClean(const Files& now, const Files& before, const Files& clean) {
    std::vector<std::string> names, cleanNames;
    for (const auto& [name, bytes] : now) names.push_back(name);
    for (const auto& [name, bytes] : clean) cleanNames.push_back(name);
    EXPECT_EQ(names, cleanNames);
    EXPECT_EQ(now.at("user.mdr"), clean.at("user.mdr"));
    EXPECT_EQ(now.at("open.fil"), clean.at("open.fil"));
    expectWhole(now, before, clean);
}

}  // namespace nightly
