#pragma once
// The one emulated PC. It owns the devices, delivers pending interrupts cooperatively (at every
// port access, platform call and re-enable of interrupts), waits without burning the processor
// (idle) and runs the exit path however the process ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/cpu.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/memory.h"

namespace pc {

class Pic8259Pair;
class Pit;
class Bios;
class Video;
class Console;
class Dos;
class Uart8250;
class LineEndpoint;

enum class Adapter { Vga, Cga, Monochrome };

// What the process's end looks like to a test: exitProcess() throws this instead of ending.
struct ProcessExit {
    int code;
};

struct MachineOptions {
    // Null: the host's local time.
    std::shared_ptr<Clock> clock;
    Adapter adapter = Adapter::Vga;
    // Use the sysop's terminal when there is one (and it is not the caller's line); false keeps
    // the machine headless whatever the process has.
    bool useTerminal = false;
    // The command tail as DOS hands it to a program (the words after the program name,
    // blank-joined).
    std::string commandTail;
    // Tests: exitProcess throws ProcessExit after the exit hooks instead of ending the process.
    bool throwOnExit = false;
    // Working directory of the DOS file services; empty means the process's current directory.
    std::string workingDirectory;
    // Fit the UARTs the sysop configured for this run (fitConfiguredUarts, line_endpoint.h).
    bool hostSerialLines = false;
};

class Machine {
  public:
    explicit Machine(MachineOptions options);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Clock& clock() { return *clock_; }
    // The manual clock when the machine was built with one; else null.
    ManualClock* manualClock();
    Cpu& cpu() { return cpu_; }
    IoBus& io() { return io_; }
    Memory& memory() { return memory_; }
    Pic8259Pair& pic() { return *pic_; }
    Pit& pit() { return *pit_; }
    Bios& bios() { return *bios_; }
    Video& video() { return *video_; }
    Console& console() { return *console_; }
    Dos& dos() { return *dos_; }
    const MachineOptions& options() const { return options_; }

    // The UART fitted at a base address (3F8h, 2F8h, ...); null when none is.
    Uart8250* uartAt(uint16_t base);
    // Fits a UART at a base address on an IRQ with the given line endpoint, replacing any UART
    // that was there (the sysop's configured lines at start-up; tests their in-memory lines).
    Uart8250& fitUart(uint16_t base, int irq, std::shared_ptr<LineEndpoint> line);

    // Delivers whatever has come due: timer ticks, device interrupt requests (only while the
    // interrupt flag is set), host signals, console keys.
    void poll();
    // The check made at every port access and platform call: requests already raised are
    // delivered at once; the clock, the lines and the keys are looked at every so often (every
    // time with a manual clock, so tests are exact).
    void checkPending();
    // DOS "release time slice": flush output, sleep until input arrives or the next tick is due.
    void idle();

    // The exit path. Hooks run in reverse order of registration, once, however the process ends.
    void addExitHook(std::function<void()> hook);
    [[noreturn]] void exitProcess(int code);
    void runExitHooks();
    // The console's terminal given back as found (and what reportFatal held back for it).
    void restoreTerminal();
    // A run that cannot go on: the message on the local screen (below the cursor, light red) and
    // on stderr.
    void reportFatal(const std::string& message);
    // One line on stderr; while the console draws on that same terminal it follows once the
    // terminal is given back, instead of landing in the middle of the screen.
    void stderrLine(std::string_view text);

    // The terminating signal the run is ending on in order (its lines hung up, the program on its
    // way out through its own shutdown), or 0.
    int endingSignal() const { return endingSignal_; }

    // How deep in hardware interrupt handlers the machine is (0: door code).
    int interruptDepth() const { return interruptDepth_; }
    // Tells machines apart: no two machines of a process share a number (tests build many, and a
    // new one may stand where the last one stood in memory).
    uint64_t serialNumber() const { return serialNumber_; }

    // Test conveniences.
    void pushKey(uint16_t biosKey);                // scan code << 8 | ASCII, as int 16h returns it
    std::string screenRow(int row, int page = 0);  // 80 characters of a 0-based row, CP437 bytes
    uint8_t screenAttribute(int row, int col, int page = 0);

  private:
    void deliverInterrupts();
    void takeUpSignals();
    // Drops the carrier of every line a program has open; false when none is.
    bool hangUpLines();
    // The check proper; the bus counted the access already.
    void accessCheck();
    static void checkThunk(void* self) { static_cast<Machine*>(self)->accessCheck(); }

    MachineOptions options_;
    std::shared_ptr<Clock> clock_;
    Cpu cpu_;
    IoBus io_;
    Memory memory_;
    std::unique_ptr<Pic8259Pair> pic_;
    std::unique_ptr<Pit> pit_;
    std::unique_ptr<Bios> bios_;
    std::unique_ptr<Video> video_;
    std::unique_ptr<Console> console_;
    std::unique_ptr<Dos> dos_;
    std::vector<std::unique_ptr<Uart8250>> uarts_;
    std::vector<std::function<void()>> exitHooks_;
    bool exitHooksRan_ = false;
    bool polling_ = false;
    int interruptDepth_ = 0;
    int endingSignal_ = 0;
    uint64_t serialNumber_;
    int checkInterval_ = 1;  // accesses between looks at the clock and the lines
    int64_t lastPollMs_ = -1;
    std::string deferredErrors_;
};

// The one machine of the process.
namespace detail {
extern Machine* installedMachine;  // theMachine's pointer, for the inline look-up below
}
// Inline: every port access and platform call starts here.
inline Machine& machine() {
    return *detail::installedMachine;
}
bool machineInstalled();
// Builds the machine (replacing any previous one; tests build one per test).
Machine& installMachine(MachineOptions options);
void uninstallMachine();

}  // namespace pc
