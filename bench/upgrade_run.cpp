// The whole maintenance run on a board of N players, half of whom played today, with 9 cases a
// day: 9 * N copies (case and cord files) with the day's dates. Against it, the floor: a bare C
// copier making the same copies in the same order on relative names in the game directory, in
// two forms:
//  - BareCopier: open, fstat, open(O_CREAT | O_TRUNC), read, write, read, futimens, close, close;
//  - SafeCopier: the same, written under a side name and renamed into place after the close, as
//    every copy the run makes must be (a kill leaves the old copy or the new one, never a part);
//  - BlockCopier: SafeCopier moving the bytes 2,048 at a time, as the door's CopyFile does with
//    its one block buffer: what that block size costs the host (each write that lengthens a file
//    updates its inode), beside the floor.
// The goal is measured against SafeCopier, the floor of what the run must do: the run at most
// 1.2 times it on the first night (wall and CPU), and at most 1.2 times its CPU on the second
// night, when yesterday's cases and copies are on the board and go first ("case*.*", "cord*.*";
// the floors delete their copies with one unlink each). The second night's deletes are bound by
// the disk, so its wall time hides what the run itself spends.
//
// Arguments: players and night (1 or 2). Boards of 1,000 and 10,000 players by default; the
// environment's GH_BENCH_PLAYERS (say "1000,10000,100000") sets others. Each benchmark makes its
// board anew and writes it to the disk before the clock starts. On a shared host the same work
// can take half as long again from one moment to the next, so the run and its floors are compared
// round by round: one process per board and night, the three in a random order, and the median
// of the rounds' ratios (scripts/bench.sh upgrade does, and prints them).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/gameconfig.h"
#include "app/ghupgrd.h"
#include "app/layoutfile.h"
#include "app/userrecord.h"
#include "door/doorstate.h"
#include "door/libraryreset.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCases = 9;
// The sizes of the run's own case and cord files.
constexpr size_t kCaseBytes = 251, kCordBytes = 5896;

void writeFile(const fs::path& p, const std::string& bytes) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
}

// Walls round the edge, a dozen rooms of 8 by 6 in two rows, "None" after them.
gh::Layout mansion() {
    gh::Layout layout;
    for (int x = 1; x <= gh::kMapWidth; ++x)
        for (int y = 1; y <= gh::kMapHeight; ++y)
            layout.cells.at(x, y) = (x == 1 || y == 1 || x == 55 || y == 21) ? 1.0f : 0.0f;
    for (int i = 1; i <= gh::kRoomEntries; ++i) {
        gh::RoomEntry& r = layout.rooms[i - 1];
        r.name = i <= 12 ? "Room " + std::to_string(i) : "None";
        if (i > 12) continue;
        r.x1 = float(2 + (i - 1) % 6 * 9);
        r.y1 = float(2 + (i - 1) / 6 * 9);
        r.x2 = r.x1 + 8;
        r.y2 = r.y1 + 6;
    }
    return layout;
}

std::string caseName(const char* family, int day, const std::string& ext) {
    return family + std::to_string(day) + "." + ext;
}

// The host clock's date as the run's records keep it (MM-DD-YYYY).
std::string hostToday() {
    const pc::CalendarDate d = pc::HostClock().today();
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", d.month, d.day, d.year);
    return text;
}

// The board on the disk, as a night finds files written the day before: yesterday's copies have
// their blocks, which the second night's deletes free as a night's do, and no page of the board
// waits to be written back when the clock starts.
void syncBoard(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

// A game directory with the board; every even-numbered player played today (the host clock's
// day, as a night's run sees it). On the second night the cases and the same players' copies of
// the day before are there too.
fs::path makeBoard(const std::string& tag, int players, int night) {
    fs::path dir = fs::temp_directory_path() / ("gh-bench-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    gh::ConfigFile cfg{"C:\\BBS\\NODE1\\DOOR.SYS",
                       "Bench Board",
                       "Ann",
                       "Lee",
                       {"Gravewood Hall", std::to_string(players), "1", std::to_string(kCases)}};
    writeFile(dir / "GAME.CFG", gh::configFileBytes(cfg));
    writeFile(dir / "murder1.leg", gh::layoutBytes(mansion()));
    writeFile(dir / "open.fil", " 1 \r\n");
    writeFile(dir / "open1.ans", "Gravewood Hall\r\n");
    writeFile(dir / "Daily.fil", "news\r\n");
    const std::string today = hostToday();
    std::string users;
    users.reserve(size_t(players) * gh::kUserRecordLength);
    for (int r = 1; r <= players; ++r) {
        gh::UserRecord rec;
        rec.setField({0, 40}, "Player " + std::to_string(r));
        rec.setField(gh::kDayStamp, r % 2 == 0 ? today : "01-01-1990");
        users += rec.bytes;
    }
    writeFile(dir / "user.mdr", users);
    for (int d = 1; d <= kCases; ++d)
        for (const char* family : {"case", "cord"}) {
            const std::string bytes(family[1] == 'a' ? kCaseBytes : kCordBytes, '1');
            // The floors copy from these; the run deletes them and writes its own.
            writeFile(dir / caseName(family, d, "mas"), bytes);
            if (night == 2)
                for (int r = 2; r <= players; r += 2)
                    writeFile(dir / caseName(family, d, std::to_string(r)), bytes);
        }
    // As a night finds the board: its directory last changed hours ago, not a moment before the
    // run starts (a directory changed within the last two seconds is read twice, in case a change
    // in the same instant did not move its time).
    const struct timespec yesterday[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
    ::utimensat(AT_FDCWD, dir.c_str(), yesterday, 0);
    syncBoard(dir);
    return dir;
}

// Markers round the timed part in a trace of system calls (scripts/bench.sh calls counts what
// lies between them), and the process's user and system time spent between them.
struct rusage timedFrom;
void callsBegin() {
    ::access("gh-calls-begin", F_OK);
    ::getrusage(RUSAGE_SELF, &timedFrom);
}
void callsEnd(benchmark::State& state) {
    struct rusage now {};
    ::getrusage(RUSAGE_SELF, &now);
    ::access("gh-calls-end", F_OK);
    const auto ms = [](const timeval& a, const timeval& b) {
        return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_usec - a.tv_usec) / 1e3;
    };
    state.counters["user_ms"] = ms(timedFrom.ru_utime, now.ru_utime);
    state.counters["sys_ms"] = ms(timedFrom.ru_stime, now.ru_stime);
}

// What each benchmark reports beside its times.
void finish(benchmark::State& state, const fs::path& dir, int players) {
    if (!fs::exists(dir / caseName("cord", kCases, std::to_string(players))))
        state.SkipWithError("no copies");
    state.counters["copies"] = players / 2 * kCases * 2;
    std::error_code ec;
    fs::remove_all(dir, ec);
    // The next benchmark does not pay for this one's writes and deletes.
    syncBoard(fs::temp_directory_path());
}

void UpgradeRun(benchmark::State& state) {
    const int players = int(state.range(0));
    fs::path dir = makeBoard("run", players, int(state.range(1)));
    fs::current_path(dir);
    for (auto _ : state) {
        callsBegin();
        pc::MachineOptions options;
        // The host clock, as a night's run has it: the machine looks at its lines and keys now
        // and then, not at every call as on a test's manual clock.
        options.clock = std::make_shared<pc::HostClock>();
        options.throwOnExit = true;
        options.workingDirectory = dir.string();
        options.commandTail = "GAME.CFG LOCAL2";
        pc::installMachine(options);
        lk::resetLibrary();
        try {
            gh::RunUpgrade();
        } catch (const pc::ProcessExit& e) {
            if (e.code != 0) state.SkipWithError("the run failed");
        }
        pc::uninstallMachine();
        callsEnd(state);
    }
    fs::current_path(fs::temp_directory_path());
    finish(state, dir, players);
}

// The floors, in C as a bare copier has it. Each returns false when a call failed.
char copyBuffer[64 * 1024];

template <size_t block>
bool copyBytes(int in, int out) {
    static_assert(block <= sizeof copyBuffer, "the block is read into copyBuffer");
    ssize_t n;
    while ((n = ::read(in, copyBuffer, block)) > 0)
        if (::write(out, copyBuffer, size_t(n)) != n) return false;
    return n == 0;
}

// Without `sideName`, the copy is made under its own name; with it, under a side name and then
// renamed into place.
template <bool sideName, size_t block = sizeof copyBuffer>
bool plainCopy(const char* from, const char* to) {
    int in = ::open(from, O_RDONLY);
    if (in < 0) return false;
    char side[64];
    if (sideName) std::snprintf(side, sizeof side, "%s.$$$", to);
    const char* written = sideName ? side : to;
    struct stat st;
    int out = ::fstat(in, &st) == 0 ? ::open(written, O_WRONLY | O_CREAT | O_TRUNC, 0666) : -1;
    bool ok = out >= 0 && copyBytes<block>(in, out);
    if (out >= 0) {
        struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ok = ::futimens(out, times) == 0 && ok;
        ok = ::close(out) == 0 && ok;
        if (sideName) ok = ok && ::rename(side, to) == 0;
    }
    ::close(in);
    return ok;
}

// Yesterday's copies (every case or cord file that is not a day file), one unlink each.
void removeCopies() {
    DIR* d = ::opendir(".");
    if (!d) return;
    std::vector<std::string> old;
    while (dirent* e = ::readdir(d))
        if ((!std::strncmp(e->d_name, "case", 4) || !std::strncmp(e->d_name, "cord", 4)) &&
            !std::strstr(e->d_name, ".mas"))
            old.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : old) ::unlink(name.c_str());
}

template <bool (*copy)(const char*, const char*)>
void Floor(benchmark::State& state, const char* tag) {
    const int players = int(state.range(0));
    fs::path dir = makeBoard(tag, players, int(state.range(1)));
    fs::current_path(dir);
    // The names are made before the clock starts: the floor is the system calls alone.
    std::vector<std::pair<std::string, std::string>> copies;
    for (int r = 2; r <= players; r += 2)
        for (int d = 1; d <= kCases; ++d)
            for (const char* family : {"case", "cord"})
                copies.emplace_back(caseName(family, d, "mas"),
                                    caseName(family, d, std::to_string(r)));
    for (auto _ : state) {
        callsBegin();
        removeCopies();
        for (const auto& [from, to] : copies)
            if (!copy(from.c_str(), to.c_str())) {
                state.SkipWithError("a copy failed");
                break;
            }
        callsEnd(state);
    }
    fs::current_path(fs::temp_directory_path());
    finish(state, dir, players);
}

void BareCopier(benchmark::State& state) {
    Floor<plainCopy<false>>(state, "bare");
}
void SafeCopier(benchmark::State& state) {
    Floor<plainCopy<true>>(state, "safe");
}
void BlockCopier(benchmark::State& state) {
    Floor<plainCopy<true, 2048>>(state, "block");
}

std::vector<int64_t> boardSizes() {
    std::vector<int64_t> sizes;
    if (const char* env = std::getenv("GH_BENCH_PLAYERS")) {
        std::stringstream list(env);
        for (std::string item; std::getline(list, item, ',');)
            if (int64_t n = std::atoll(item.c_str()); n >= 2) sizes.push_back(n);
    }
    if (sizes.empty()) sizes = {1'000, 10'000};
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int64_t> sizes = boardSizes();
    for (auto* bench : {benchmark::RegisterBenchmark("UpgradeRun", UpgradeRun),
                        benchmark::RegisterBenchmark("BareCopier", BareCopier),
                        benchmark::RegisterBenchmark("SafeCopier", SafeCopier),
                        benchmark::RegisterBenchmark("BlockCopier", BlockCopier)}) {
        bench->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->ArgNames({"players", "night"});
        for (int night : {1, 2})
            for (int64_t players : sizes) bench->Args({players, night});
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
