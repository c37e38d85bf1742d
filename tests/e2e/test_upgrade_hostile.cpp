// The built ghupgrd against what a night can bring: killed (SIGKILL, SIGTERM) at moments spread
// over what its run does (the run is traced, and each moment is one of its changes to the disk),
// two runs started together, a disk that fills. The board it leaves must always be whole, and the
// next run must leave it as a clean run would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <random>
#include <thread>

#include "tests/support/DropFileLines.h"
#include "tests/support/NightlyBoard.h"
#include "tests/support/SampleGame.h"

namespace {

using namespace nightly;

class HostileNight : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                ("gh-night-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Yesterday's board of `players`: the cases and copies of a clean run, and the user records
    // as the players left them. `clean` is the board a clean run leaves from there, and `changes`
    // how many times that run changes the disk.
    void prepare(int players, int cases) {
        const fs::path first = root_ / "first";
        const Files fresh = makeBoard(players, cases);
        putFiles(first, fresh);
        ASSERT_EQ(runToEnd(first).code, 0);
        yesterday_ = filesOf(first);
        yesterday_["user.mdr"] = fresh.at("user.mdr");
        const fs::path again = root_ / "clean";
        putFiles(again, yesterday_);
        Traced clean = runTraced(again, -1, 0);
        if (!clean.followed)
            GTEST_SKIP() << "this machine lets no test follow a run's system calls";
        ASSERT_EQ(clean.ended.code, 0) << clean.ended.err;
        changes_ = clean.changes;
        ASSERT_GT(changes_, 10);
        clean_ = filesOf(again);
        fs::remove_all(first);
        fs::remove_all(again);
        if (localDate() != yesterday_.at("user.mdr").substr(40, 10))
            GTEST_SKIP() << "the board was made before midnight";
    }

    // The system calls by which the run changes the disk (writes, renames, removals, cuts and
    // growths), as a filter that stops the run at each of them for its tracer and lets every
    // other call be.
    static std::vector<sock_filter> changesToTheDisk() {
        const uint32_t calls[] = {
            SYS_write,     SYS_pwrite64, SYS_writev,    SYS_ftruncate,
            SYS_fallocate, SYS_renameat, SYS_renameat2, SYS_unlinkat,
#ifdef SYS_rename
            SYS_rename,    SYS_unlink,
#endif
        };
        const auto n = uint8_t(std::size(calls));
        std::vector<sock_filter> filter;
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        for (uint8_t i = 0; i < n; ++i)
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls[i], uint8_t(n - i), 0));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
        return filter;
    }

    struct Traced {
        bool followed = false;  // the run could be traced
        int changes = 0;        // changes to the disk it began
        Ended ended;
    };

    // Runs the night in dir traced, stopped as each of its changes to the disk begins. At the
    // `killAt`-th (from 0; -1 for none) it is sent `signal`: a SIGKILL ends it before that change
    // is made. The moment is the run's own, whatever else the machine is doing.
    Traced runTraced(const fs::path& dir, int killAt, int signal) {
        Traced t;
        std::vector<sock_filter> filter = changesToTheDisk();
        sock_fprog program{uint16_t(filter.size()), filter.data()};
        Started run = startRun(dir, {"GAME.CFG", "LOCAL2"}, -1, [&program] {
            // A leak checker at the run's exit would trace it too, which a traced run refuses.
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options = std::string(asan ? asan : "") + ":detect_leaks=0";
            ::setenv("ASAN_OPTIONS", options.c_str(), 1);
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 ||
                ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
                ::_exit(125);
        });
        int status = 0;
        ::waitpid(run.pid, &status, 0);  // stopped at its exec, or gone
        if (!WIFSTOPPED(status)) {
            t.ended = waitFor(run, status);
            return t;
        }
        t.followed = true;
        ::ptrace(PTRACE_SETOPTIONS, run.pid, nullptr, PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL);
        int pass = 0;  // a signal the run got, handed on to it
        for (;;) {
            ::ptrace(PTRACE_CONT, run.pid, nullptr, reinterpret_cast<void*>(intptr_t(pass)));
            pass = 0;
            ::waitpid(run.pid, &status, 0);
            if (!WIFSTOPPED(status)) break;
            if (status >> 8 != (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8))) {
                pass = WSTOPSIG(status);
            } else if (t.changes++ == killAt) {
                ::kill(run.pid, signal);
            }
        }
        t.ended = waitFor(run, status);
        return t;
    }

    // Kills runs at `kills` moments spread over what a clean run does: one at a random change
    // to the disk within each of `kills` equal stretches of the clean run's changes, so every
    // stage of the run is hit.
    void killAtMomentsOfTheRun(int signal, int kills) {
        const char* seedText = std::getenv("GH_HOSTILE_SEED");
        const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : 20261221u;
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> within(0, 1);
        for (int k = 0; k < kills; ++k) {
            const int at = int(changes_ * (k + within(random)) / kills);
            SCOPED_TRACE("GH_HOSTILE_SEED=" + std::to_string(seed) + ", kill " + std::to_string(k) +
                         " at change " + std::to_string(at) + " of " + std::to_string(changes_));
            const fs::path dir = root_ / ("kill" + std::to_string(k));
            putFiles(dir, yesterday_);
            Traced stopped = runTraced(dir, at, signal);
            // Killed before its last change, the run cannot have ended well.
            EXPECT_NE(stopped.ended.code, 0) << stopped.ended.err;
            // A side file may be left (kill -9 leaves no chance to remove it); the next run
            // must not keep it.
            std::vector<std::string> strays;
            expectWhole(filesOf(dir), yesterday_, clean_, &strays);

            Ended next = runToEnd(dir);
            EXPECT_EQ(next.code, 0) << next.err;
            expectLikeClean(filesOf(dir), yesterday_, clean_);
            fs::remove_all(dir);
            if (HasFailure()) return;
        }
    }

    fs::path root_;
    Files yesterday_, clean_;
    int changes_ = 0;
};

TEST_F(HostileNight, KilledAtAnyMomentTheBoardStaysWholeAndTheNextRunMendsIt) {
    prepare(200, 2);
    killAtMomentsOfTheRun(SIGKILL, 16);
}

TEST_F(HostileNight, TerminatedAtAnyMomentTheBoardStaysWholeAndTheNextRunMendsIt) {
    prepare(200, 2);
    killAtMomentsOfTheRun(SIGTERM, 16);
}

// A run started under nohup (SIGHUP ignored, as when the sysop's session ends): the hang-up of the
// sysop's terminal leaves it to finish its night.
TEST_F(HostileNight, UnderNohupAHangUpLeavesTheRunToFinish) {
    prepare(1000, 2);
    const fs::path dir = root_ / "nohup";
    putFiles(dir, yesterday_);
    fs::remove(dir / "ghupgrd.lck");  // the earlier runs' lock file; this run makes its own
    Started run = startRun(dir, {"GAME.CFG", "LOCAL2"}, -1, [] { ::signal(SIGHUP, SIG_IGN); });
    // The lock is taken after the run's signal handlers are set up.
    while (!fs::exists(dir / "ghupgrd.lck"))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    int status = 0;
    ASSERT_EQ(::waitpid(run.pid, &status, WNOHANG), 0) << "the run ended before the hang-up";
    ::kill(run.pid, SIGHUP);
    Ended e = waitFor(run);
    EXPECT_EQ(e.code, 0) << e.err;
    expectLikeClean(filesOf(dir), yesterday_, clean_);
}

TEST_F(HostileNight, OfTwoRunsStartedTogetherOneWorksAndTheOtherSaysSo) {
    // Each pair's runs call in over DOOR.SYS, on lines the test does not read until one of the
    // two has ended: the one with the lock is held in its welcome screen meanwhile.
    Files board = makeBoard(30, 2);
    board["DOOR.SYS"] = droplines::crlf(samplegame::doorSysLines());
    board["GAME.CFG"].replace(0, board["GAME.CFG"].find("\r\n"), "DOOR.SYS");
    board["open0.ans"] = std::string(128 * 1024, 'x');
    constexpr int kPairs = 20;
    struct Pair {
        fs::path dir;
        Started run[2];
        int line[2] = {-1, -1};
    };
    std::vector<Pair> pairs(kPairs);
    for (int p = 0; p < kPairs; ++p) {
        pairs[p].dir = root_ / ("pair" + std::to_string(p));
        putFiles(pairs[p].dir, board);
    }
    for (Pair& pair : pairs) {
        int lines[2][2];
        for (auto& l : lines) {
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, l), 0);
            const int small = 4096;
            ::setsockopt(l[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            ::setsockopt(l[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        }
        for (int i = 0; i < 2; ++i) {
            pair.run[i] = startRun(pair.dir, {"GAME.CFG"}, lines[i][1], std::to_string(i));
            ::close(lines[i][1]);
            pair.line[i] = lines[i][0];
        }
    }
    for (Pair& pair : pairs) {
        SCOPED_TRACE(pair.dir.filename().string());
        // The first to end is the one without the lock. Its caller is told why (looked at
        // without taking the winner's bytes) and presses a key to end the wait on that text.
        int status = 0;
        int loser = -1;
        bool told[2] = {false, false};
        while (loser < 0) {
            for (int i = 0; i < 2 && loser < 0; ++i) {
                char peeked[256];
                const ssize_t n =
                    ::recv(pair.line[i], peeked, sizeof peeked, MSG_PEEK | MSG_DONTWAIT);
                if (!told[i] && n > 0 &&
                    std::string_view(peeked, size_t(n)).find("running on another node") !=
                        std::string_view::npos) {
                    told[i] = true;
                    EXPECT_EQ(::write(pair.line[i], "\r", 1), 1);
                }
                if (::waitpid(pair.run[i].pid, &status, WNOHANG) == pair.run[i].pid) loser = i;
            }
            if (loser < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Ended lost = waitFor(pair.run[loser], status);
        EXPECT_EQ(lost.code, 1);
        // What it sent is all there once it has ended (the key above only shortens its wait).
        std::string loserGot;
        char got[4096];
        for (ssize_t n; (n = ::recv(pair.line[loser], got, sizeof got, MSG_DONTWAIT)) > 0;)
            loserGot.append(got, size_t(n));
        EXPECT_NE(loserGot.find("The nightly maintenance is running on another node."),
                  std::string::npos)
            << loserGot;
        EXPECT_EQ(lost.err, "another maintenance run is in progress in this directory\n");
        const int winner = 1 - loser;
        std::string callerGot;
        char buffer[65536];
        for (ssize_t n; (n = ::read(pair.line[winner], buffer, sizeof buffer)) > 0;)
            callerGot.append(buffer, size_t(n));
        ::close(pair.line[0]);
        ::close(pair.line[1]);
        Ended won = waitFor(pair.run[winner]);
        EXPECT_EQ(won.code, 0) << won.err;
        EXPECT_EQ(callerGot.find(std::string(1024, 'x')) == std::string::npos, false);
        Files now = filesOf(pair.dir);
        EXPECT_EQ(numberLines(now["case2.mas"]), 38 + 12);
        int copies = 0;
        for (const auto& [name, bytes] : now)
            if (name.rfind("c", 0) == 0 && name[5] == '.' && name.substr(6) != "mas") {
                EXPECT_EQ(bytes == now[name.substr(0, 6) + "mas"], true) << name;
                ++copies;
            }
        EXPECT_EQ(copies, 20 * 2 * 2);  // 20 of the 30 played today, two cases, case and cord
    }
}

// A small tmpfs of the test's own, mounted in a user and mount namespace held by a child that
// waits to be killed; runs join that namespace to work in it, the test reads it through the
// child's root. Not every machine lets a user mount one: then `mounted` is false.
class Tmpfs {
  public:
    Tmpfs(const fs::path& mountPoint, size_t bytes) : mountPoint_(mountPoint) {
        fs::create_directories(mountPoint);
        int ready[2];
        if (::pipe(ready) != 0) return;
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        holder_ = ::fork();
        if (holder_ == 0) {
            ::close(ready[0]);
            char ok = 0;
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
                testworld::writeBytes("/proc/self/setgroups", "deny");
                testworld::writeBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
                testworld::writeBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
                const std::string size = "size=" + std::to_string(bytes);
                ok = ::mount("gh-night", mountPoint.c_str(), "tmpfs", 0, size.c_str()) == 0;
            }
            if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
            if (!ok) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char ok = 0;
        mounted_ = holder_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~Tmpfs() {
        if (holder_ > 0) {
            ::kill(holder_, SIGKILL);
            ::waitpid(holder_, nullptr, 0);
        }
    }
    bool mounted() const { return mounted_; }
    // The mounted directory as this process sees it.
    fs::path seen() const {
        return fs::path("/proc") / std::to_string(holder_) / "root" / mountPoint_.relative_path();
    }
    // Run in a child before it works in the mount: joins the holder's namespaces.
    void enter() const {
        for (const char* ns : {"user", "mnt"}) {
            const std::string path = "/proc/" + std::to_string(holder_) + "/ns/" + ns;
            const int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0 || ::setns(fd, 0) != 0) ::_exit(125);
            ::close(fd);
        }
    }
    size_t freeBytes() const {
        struct statvfs st {};
        ::statvfs(seen().c_str(), &st);
        return size_t(st.f_bavail) * st.f_frsize;
    }

  private:
    fs::path mountPoint_;
    pid_t holder_ = -1;
    bool mounted_ = false;
};

TEST_F(HostileNight, AFullDiskFailsWithTheCountLeavesNothingTornAndTheNextNightRecovers) {
    Tmpfs disk(root_ / "disk", 2 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const fs::path board = disk.seen() / "board";
    auto run = [&] {
        return waitFor(startRun(
            root_ / "disk" / "board", {"GAME.CFG", "LOCAL2"}, -1, [&] { disk.enter(); }, "-full"));
    };
    auto clear = [&] {
        for (const auto& e : fs::directory_iterator(board)) fs::remove(e.path());
    };
    // A board with no copies yet (the game's first night), and what a clean run makes of it.
    fs::create_directories(board);
    const Files yesterday = makeBoard(30, 5);
    putFiles(board, yesterday);
    const size_t before = disk.freeBytes();
    ASSERT_EQ(run().code, 0);
    const Files clean = filesOf(board);
    const size_t need = before - disk.freeBytes();

    int countsSeen = 0;
    for (double share : {0.0, 0.03, 0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.9}) {
        SCOPED_TRACE("free space " + std::to_string(share) + " of what the run needs");
        clear();
        putFiles(board, yesterday);
        const size_t keep = size_t(double(need) * share) / 4096 * 4096;
        testworld::writeBytes(disk.seen() / "filler", std::string(disk.freeBytes() - keep, '\0'));
        Ended full = run();
        EXPECT_EQ(full.code, 1) << full.err;
        if (share == 0.0) {
            EXPECT_EQ(full.err, "Disk full: open.$$$\n");
        }
        if (full.err.find("could not be made, the first") != std::string::npos) ++countsSeen;
        Files now = filesOf(board);
        expectWhole(now, yesterday, clean);

        fs::remove(disk.seen() / "filler");
        Ended next = run();
        EXPECT_EQ(next.code, 0) << next.err;
        expectLikeClean(filesOf(board), yesterday, clean);
        if (HasFailure()) return;
    }
    EXPECT_GE(countsSeen, 3);
}

}  // namespace
