// EmitText of an 80-column ANSI line to the local door window in a local call: the character
// walk, the status line redraw it does once per line, the window's ANSI interpreter and the
// writes into the text buffer.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "door/doorstate.h"
#include "door/libraryreset.h"
#include "output/lineoutput.h"
#include "output/localwindow.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"

namespace {

void setUpDoor() {
    pc::MachineOptions options;
    options.clock = std::make_shared<pc::ManualClock>();
    options.useTerminal = false;
    options.throwOnExit = true;
    pc::installMachine(options);
    lk::resetLibrary();
    lk::WinDefine(1, 0, 1, 1, 23, 80);
    lk::WinAnsiOn(1);
    lk::WinDefine(2, 0, 24, 1, 25, 80);
    lk::WinAnsiOn(2);
    lk::DoorState& d = lk::door();
    d.activeWindow = 1;
    d.portSpeed = 1;
    d.currentForeground = 7;
    d.defaultForeground = 11;
    d.userName = "SYSOP";
    d.programTitle = "Gravewood Hall Upgrade to 1.40 to 1.50";
    d.programVersion = "1.0";
    d.entryTime = "12:00";
}

// 80 visible characters in five colours, as a welcome screen's line looks.
std::string ansiLine() {
    std::string line;
    const char* colours[] = {"\x1b[1;33;40m", "\x1b[0;36m", "\x1b[1;37;44m", "\x1b[0;31m",
                             "\x1b[1;32m"};
    for (int part = 0; part < 5; ++part) {
        line += colours[part];
        for (int i = 0; i < 16; ++i) line += static_cast<char>(i % 4 == 3 ? ' ' : 0xB0 + part);
    }
    return line;
}

void BM_EmitTextAnsiLine(benchmark::State& state) {
    setUpDoor();
    const std::string line = ansiLine();
    for (auto _ : state) lk::EmitText(line);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(line.size()));
    state.counters["visible chars/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 80, benchmark::Counter::kIsRate);
    pc::uninstallMachine();
}
BENCHMARK(BM_EmitTextAnsiLine);

// The same line straight into the window, without the walk and the status line.
void BM_WinWriteAnsiLine(benchmark::State& state) {
    setUpDoor();
    const std::string line = ansiLine();
    for (auto _ : state) lk::WinWrite(1, line);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(line.size()));
    pc::uninstallMachine();
}
BENCHMARK(BM_WinWriteAnsiLine);

}  // namespace

BENCHMARK_MAIN();
