// Opening a game file through DOS in a directory of 100,000 files: by its exact name, by the
// name in another case (the index of the directory's names), and a name that is not there.
// The wrong-case open should cost at most ten times the exact one. Then the file layer at the
// game's own work: reading the layout's 1155 number items and writing a cord file of 1175 lines.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "door/libraryreset.h"
#include "platform/pc/machine.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/number_text.h"

namespace {

constexpr int kFiles = 100'000;

class BigDirectory {
  public:
    BigDirectory() {
        dir_ =
            std::filesystem::temp_directory_path() / ("gh-bench-dos-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        char name[32];
        for (int i = 0; i < kFiles; ++i) {
            std::snprintf(name, sizeof name, "/f%06d.dat", i);
            int fd = ::open((dir_.string() + name).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) ::close(fd);
        }
        int fd = ::open((dir_ / "murder1.leg").c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) ::close(fd);
        pc::MachineOptions options;
        options.clock = std::make_shared<pc::ManualClock>();
        options.throwOnExit = true;
        options.workingDirectory = dir_.string();
        pc::installMachine(options);
        lk::resetLibrary();
    }
    ~BigDirectory() {
        pc::uninstallMachine();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    std::filesystem::path dir_;
};

BigDirectory& directory() {
    static BigDirectory d;
    return d;
}

void openAndClose(benchmark::State& state, const std::string& name) {
    directory();
    for (auto _ : state) {
        uint16_t h = 0;
        if (pc::dos::open(name, pc::dos::kReadOnly | pc::dos::kDenyWrite, h) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        pc::dos::close(h);
    }
}

void BM_OpenExactName(benchmark::State& state) {
    openAndClose(state, "murder1.leg");
}
void BM_OpenWrongCase(benchmark::State& state) {
    openAndClose(state, "MURDER1.LEG");
}

void BM_OpenMissingName(benchmark::State& state) {
    directory();
    for (auto _ : state) {
        uint16_t h = 0;
        benchmark::DoNotOptimize(pc::dos::open("CASE1.MAS", pc::dos::kReadOnly, h));
    }
}

void BM_ReadLayoutNumbers(benchmark::State& state) {
    directory();
    int f = pc::files::freeFile();
    pc::files::open(f, "bench.leg", pc::FileMode::Output);
    for (int i = 0; i < 1155; ++i) pc::files::print(f, pc::numberLine(float(i % 41)));
    pc::files::close(f);
    for (auto _ : state) {
        pc::files::open(f, "BENCH.LEG", pc::FileMode::Input);
        double sum = 0;
        for (int i = 0; i < 1155; ++i) sum += pc::files::inputNumber(f);
        pc::files::close(f);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_WriteCordFile(benchmark::State& state) {
    directory();
    int f = pc::files::freeFile();
    for (auto _ : state) {
        pc::files::open(f, "cord1.mas", pc::FileMode::Output);
        for (int i = 0; i < 1175; ++i) pc::files::print(f, pc::numberLine(float(i % 3)));
        pc::files::close(f);
    }
}

BENCHMARK(BM_OpenExactName);
BENCHMARK(BM_OpenWrongCase);
BENCHMARK(BM_OpenMissingName);
BENCHMARK(BM_ReadLayoutNumbers);
BENCHMARK(BM_WriteCordFile);

}  // namespace

BENCHMARK_MAIN();
