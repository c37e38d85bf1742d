// The whole maintenance run on a board of 10,000 players (the first argument), 5,000 of whom
// played today, with 9 cases a day: 90,000 players' copies (case and cord files) with the day's
// dates. Against it, a plain C++ copier that removes yesterday's copies and makes the same copies
// with the same dates. The goal: the run takes at most 1.5 times the copier's time. The second
// argument puts yesterday's cases and copies on the board first, as a board has them every night
// but the first: the run then deletes them all ("case*.*", "cord*.*") before it makes the new.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/GHUPGRD.h"
#include "app/gameconfig.h"
#include "app/layoutfile.h"
#include "app/userrecord.h"
#include "door/doorstate.h"
#include "platform/BasicFile.h"
#include "platform/Clock.h"
#include "platform/Machine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCases = 9;

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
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

// A game directory with the board; every even-numbered player played today (01-15-2026, the
// manual clock's day). With `yesterday`, the cases and the same players' copies of the day
// before are there too.
fs::path makeBoard(const std::string& tag, int players, bool yesterday) {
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
    std::string users;
    users.reserve(size_t(players) * gh::kUserRecordLength);
    for (int r = 1; r <= players; ++r) {
        gh::UserRecord rec;
        rec.setField({0, 40}, "Player " + std::to_string(r));
        rec.setField(gh::kDayStamp, r % 2 == 0 ? "01-15-2026" : "01-14-2026");
        users += rec.bytes;
    }
    writeFile(dir / "user.mdr", users);
    if (yesterday)
        for (int d = 1; d <= kCases; ++d)
            for (const char* family : {"case", "cord"}) {
                const std::string bytes(family[1] == 'a' ? 250 : 5900, '1');
                const std::string stem = family + std::to_string(d) + ".";
                writeFile(dir / (stem + "mas"), bytes);
                for (int r = 2; r <= players; r += 2)
                    writeFile(dir / (stem + std::to_string(r)), bytes);
            }
    return dir;
}

void UpgradeRun(benchmark::State& state) {
    const int players = int(state.range(0));
    fs::path dir = makeBoard("run", players, state.range(1) != 0);
    for (auto _ : state) {
        pc::MachineOptions options;
        options.clock = std::make_shared<pc::ManualClock>();
        options.throwOnExit = true;
        options.workingDirectory = dir.string();
        options.commandTail = "GAME.CFG LOCAL2";
        fs::current_path(dir);
        pc::installMachine(options);
        lk::resetDoorState();
        try {
            gh::RunUpgrade();
        } catch (const pc::ProcessExit& e) {
            if (e.code != 0) state.SkipWithError("the run failed");
        }
        pc::uninstallMachine();
    }
    if (!fs::exists(dir / ("cord9." + std::to_string(players)))) state.SkipWithError("no copies");
    state.counters["copies"] = players / 2 * kCases * 2;
    fs::remove_all(dir);
}

// The same copies by plain C++: yesterday's removed, each made anew with the day file's date.
void PlainCopier(benchmark::State& state) {
    const int players = int(state.range(0));
    fs::path dir = makeBoard("plain", players, state.range(1) != 0);
    for (int d = 1; d <= kCases; ++d)
        for (const char* family : {"case", "cord"})
            // The sizes of the run's own: about 250 bytes a case file, 5,900 a cord file.
            writeFile(dir / (family + std::to_string(d) + ".mas"),
                      std::string(family[1] == 'a' ? 250 : 5900, '0'));
    for (auto _ : state) {
        std::vector<fs::path> old;
        for (auto& e : fs::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            if ((name.rfind("case", 0) == 0 || name.rfind("cord", 0) == 0) &&
                !name.ends_with(".mas"))
                old.push_back(e.path());
        }
        for (const fs::path& p : old) fs::remove(p);
        for (int r = 2; r <= players; r += 2)
            for (int d = 1; d <= kCases; ++d)
                for (const char* family : {"case", "cord"}) {
                    fs::path from = dir / (family + std::to_string(d) + ".mas");
                    fs::path to = dir / (family + std::to_string(d) + "." + std::to_string(r));
                    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
                    fs::last_write_time(to, fs::last_write_time(from));
                }
    }
    state.counters["copies"] = players / 2 * kCases * 2;
    fs::remove_all(dir);
}

// The board of 10,000 is the measure; 2,000 shows how the cost grows with the directory.
void Boards(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->ArgNames({"players", "yesterday"});
    for (int yesterday : {0, 1})
        for (int players : {2'000, 10'000}) b->Args({players, yesterday});
}
BENCHMARK(UpgradeRun)->Apply(Boards);
BENCHMARK(PlainCopier)->Apply(Boards);

}  // namespace

BENCHMARK_MAIN();
