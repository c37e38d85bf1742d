#include "platform/pc/machine.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "platform/dos/dos.h"
#include "platform/host/console.h"
#include "platform/host/host_log.h"
#include "platform/host/host_signals.h"
#include "platform/host/line_endpoint.h"
#include "platform/host/shown_text.h"
#include "platform/pc/bios.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/pit.h"
#include "platform/pc/uart8250.h"
#include "platform/pc/video.h"
#include "platform/runtime/pc.h"

namespace pc {

namespace {
// With the host clock the clock and the lines are looked at on every 256th access: often enough
// that nothing waits noticeably, rarely enough that port access stays cheap.
constexpr int kHostCheckInterval = 256;
// The longest sleep of idle(): a tick comes at least this often.
constexpr int kMaxIdleMs = 55;

std::unique_ptr<Machine> theMachine;
uint64_t machinesBuilt = 0;
bool endRoutinesRegistered = false;

// Return from main and std::exit: the hooks and the terminal, as any other way out.
void endOfProgram() {
    if (!theMachine) return;
    theMachine->runExitHooks();
    theMachine->restoreTerminal();
}

void onTerminate() {
    if (theMachine) {
        theMachine->runExitHooks();
        theMachine->restoreTerminal();
    }
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "fatal: %s\n", ex.what());
        } catch (...) {
            std::fprintf(stderr, "fatal: unknown error\n");
        }
    }
    std::abort();
}

struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};
}  // namespace

Machine* detail::installedMachine = nullptr;
IoBus* detail::installedIo = nullptr;

Machine::Machine(MachineOptions options)
    : options_(std::move(options)),
      clock_(options_.clock ? options_.clock : std::make_shared<HostClock>()),
      serialNumber_(++machinesBuilt) {
    checkInterval_ = clock_->isReal() ? kHostCheckInterval : 1;
    pic_ = std::make_unique<Pic8259Pair>();
    pic_->attach(io_);
    video_ = std::make_unique<Video>(*this, options_.adapter);
    video_->attach(io_);
    pit_ = std::make_unique<Pit>(*this);
    pit_->attach(io_);
    console_ = std::make_unique<Console>(*this, options_.useTerminal);
    bios_ = std::make_unique<Bios>(*this);
    bios_->install();
    pit_->start();
    cpu_.onInterruptsEnabled = [this] { checkPending(); };
    io_.setAccessCheck(&Machine::checkThunk, this);
    io_.checkAfter(checkInterval_);
    dos_ = std::make_unique<Dos>(*this);
    dos_->installVectors();
    hostsignals::install();
    if (options_.hostSerialLines) fitConfiguredUarts(*this);
}

Machine::~Machine() {
    io_.setAccessCheck(nullptr, nullptr);
    cpu_.onInterruptsEnabled = nullptr;
    // A test's drawing sink may point into a scope that has ended; a real terminal is given back.
    console_->dropOutputSink();
    restoreTerminal();
    if (endingSignal_ != 0) hostsignals::disarm();
    uarts_.clear();
    dos_.reset();
}

ManualClock* Machine::manualClock() {
    return dynamic_cast<ManualClock*>(clock_.get());
}

Uart8250* Machine::uartAt(uint16_t base) {
    for (auto& u : uarts_)
        if (u->base() == base) return u.get();
    return nullptr;
}

Uart8250& Machine::fitUart(uint16_t base, int irq, std::shared_ptr<LineEndpoint> line) {
    auto old = std::find_if(uarts_.begin(), uarts_.end(),
                            [base](const auto& u) { return u->base() == base; });
    if (old != uarts_.end()) {
        io_.release(base, uint16_t(base + 7), old->get());
        uarts_.erase(old);
    }
    uarts_.push_back(std::make_unique<Uart8250>(*this, base, irq, std::move(line)));
    Uart8250& u = *uarts_.back();
    io_.claim(base, uint16_t(base + 7), &u);
    return u;
}

void Machine::checkPending() {
    io_.countAccess();
    accessCheck();
}

void Machine::accessCheck() {
    // A host signal is seen here, when the count runs out (every access with a manual clock):
    // its handler may run on any thread, so it cannot wake the bus itself.
    if (io_.accessesLeft() <= 0 || hostsignals::pending()) {
        io_.checkAfter(checkInterval_);
        // On the host clock the lines and keys are looked at once a millisecond at most.
        const int64_t now = clock_->isReal() ? clock_->nowMs() : -1;
        if (now >= 0 && now == lastPollMs_ && !hostsignals::pending()) {
            deliverInterrupts();
        } else {
            lastPollMs_ = now;
            poll();
        }
    } else if (pic_->interruptPending() && cpu_.interruptsEnabled()) {
        deliverInterrupts();
    }
    // A request still pending (interrupts off) is looked at again at every access, as the CPU
    // looks at its INTR line; else the count goes on where it was.
    if (pic_->interruptPending())
        io_.wake();
    else
        io_.checkAfter(io_.accessesLeft());
}

void Machine::deliverInterrupts() {
    while (cpu_.interruptsEnabled() && pic_->interruptPending()) {
        const int vector = pic_->acknowledge();
        if (vector < 0) break;
        DepthGuard depth(interruptDepth_);
        cpu_.hardwareInterrupt(uint8_t(vector));
    }
}

void Machine::poll() {
    if (hostsignals::pending() && interruptDepth_ == 0 && !polling_) takeUpSignals();
    if (!polling_) {
        FlagGuard busy(polling_);
        for (auto& u : uarts_) u->service();
        // New ticks are raised between door statements only; a handler that runs long sees them
        // when it is done, as a real tick waits for the CPU.
        if (interruptDepth_ == 0) {
            bool ticked = false;
            for (int64_t n = 0; n < Pit::kMaxCatchUpTicks && pit_->raiseDueTick(); ++n) {
                ticked = true;
                deliverInterrupts();
            }
            if (ticked) console_->onTick();
        }
        console_->pollKeys();
    }
    deliverInterrupts();
}

bool Machine::hangUpLines() {
    bool lineOpen = false;
    for (auto& u : uarts_) {
        if (!u->lineInUse()) continue;
        u->hostHangUp();
        lineOpen = true;
    }
    return lineOpen;
}

void Machine::takeUpSignals() {
    if (const int sig = hostsignals::takeTermination()) {
        // With a caller's line open the program ends as after a hang-up, through its own shutdown
        // (a BBS closing a node wants its drop file back), and exits with the signal's status. A
        // second signal, or one with no line open (the nightly run from cron), ends it at once.
        if (endingSignal_ != 0 || !hangUpLines()) exitProcess(128 + sig);
        endingSignal_ = sig;
        hostsignals::endingInOrder(sig);
    }
    // With no line the hang-up ends the run as a termination does.
    if (hostsignals::takeHangUp() && !hangUpLines()) exitProcess(128 + SIGHUP);
    if (hostsignals::takeResize()) console_->redrawAll();
}

void Machine::idle() {
    poll();
    console_->draw();
    std::fflush(stdout);
    if (!clock_->isReal()) return;  // tests move the clock themselves
    std::vector<pollfd> fds;
    console_->addPollFds(fds);
    for (auto& u : uarts_) u->addPollFds(fds);
    const int64_t now = clock_->nowMs();
    int64_t wait = pit_->msUntilNextTick();
    if (wait <= 0) {
        // A tick is due but cannot be raised yet (interrupts off, IRQ 0 busy): the next one.
        wait = Pit::msOfTick(Pit::absoluteTick(now) + 1) - now;
    }
    int64_t keyDeadline = 0;
    if (console_->keyDeadline(keyDeadline)) wait = std::min(wait, keyDeadline - now);
    wait = std::clamp<int64_t>(wait, 0, kMaxIdleMs);
    if (hostsignals::pending()) wait = 0;
    ::poll(fds.data(), fds.size(), int(wait));
    poll();
}

void Machine::addExitHook(std::function<void()> hook) {
    exitHooks_.push_back(std::move(hook));
}

void Machine::runExitHooks() {
    if (exitHooksRan_) return;
    exitHooksRan_ = true;
    // A hook may add hooks or end the process itself: run a copy, and let no failure stop the rest.
    const std::vector<std::function<void()>> hooks = exitHooks_;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
        }
    }
}

void Machine::exitProcess(int code) {
    // The orderly end of a signalled run says how it was ended, as a killed program would.
    if (endingSignal_ != 0 && code == 0) code = 128 + endingSignal_;
    runExitHooks();
    restoreTerminal();
    hostlog::runEnded(code);
    if (options_.throwOnExit) {
        if (endingSignal_ != 0) hostsignals::disarm();
        throw ProcessExit{code};
    }
    std::fflush(nullptr);
    _exit(code);
}

void Machine::reportFatal(const std::string& text) {
    // A message carries names and lines from outside: no control byte of theirs reaches the
    // screen or a terminal on stderr live, and a 100 MB line stays a line.
    const std::string message = shownText(text);
    // On the local screen below the cursor, in light red.
    bios_->teletype('\r', 0x0C);
    bios_->teletype('\n', 0x0C);
    for (char c : message) bios_->teletype(uint8_t(c), 0x0C);
    bios_->teletype('\r', 0x0C);
    bios_->teletype('\n', 0x0C);
    console_->draw();
    stderrLine(message);
}

void Machine::stderrLine(std::string_view text) {
    const std::string line = std::string(text) + "\n";
    if (console_->holdsDevice(STDERR_FILENO)) {
        deferredErrors_ += line;
        return;
    }
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void Machine::restoreTerminal() {
    console_->restore();
    if (!deferredErrors_.empty()) {
        std::fputs(deferredErrors_.c_str(), stderr);
        std::fflush(stderr);
        deferredErrors_.clear();
    }
}

void Machine::pushKey(uint16_t biosKey) {
    bios_->pushKey(biosKey);
}

std::string Machine::screenRow(int row, int page) {
    std::string out;
    if (row < 0 || row >= Video::kRows) return out;
    const uint8_t* cells = video_->page(page) + 2 * row * Video::kColumns;
    for (int c = 0; c < Video::kColumns; ++c) out += char(cells[2 * c]);
    return out;
}

uint8_t Machine::screenAttribute(int row, int col, int page) {
    if (row < 0 || row >= Video::kRows || col < 0 || col >= Video::kColumns) return 0;
    return video_->page(page)[2 * (row * Video::kColumns + col) + 1];
}

bool machineInstalled() {
    return theMachine != nullptr;
}

Machine& installMachine(MachineOptions options) {
    if (!endRoutinesRegistered) {
        endRoutinesRegistered = true;
        std::atexit(endOfProgram);
        std::set_terminate(onTerminate);
    }
    detail::installedMachine = nullptr;
    detail::installedIo = nullptr;
    theMachine.reset();  // the old one gives the terminal back before the new one takes it
    theMachine = std::make_unique<Machine>(std::move(options));
    detail::installedMachine = theMachine.get();
    detail::installedIo = &theMachine->io();
    return *theMachine;
}

void uninstallMachine() {
    detail::installedMachine = nullptr;
    detail::installedIo = nullptr;
    theMachine.reset();
}

}  // namespace pc
