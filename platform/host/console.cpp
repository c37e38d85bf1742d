/*
 * Shows the machine's text screen on the host terminal, or through a sink function when one is
 * set, and feeds host keystrokes to the BIOS. Timer ticks drive the drawing: page 0 and its cursor
 * go through the painter, whose bytes leave by output(). Bytes from the terminal and from a piped
 * standard input each have their own decoder, then share the queue typed_ until the BIOS has room.
 * Two flags steer this: taken_ says the console holds the screen, suspended_ that a child program
 * has it for now.
 */
#include "platform/host/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/host/host_signals.h"
#include "platform/pc/bios.h"
#include "platform/pc/machine.h"
#include "platform/pc/pit.h"
#include "platform/pc/video.h"

namespace pc {

namespace {
constexpr uint64_t kTicksBeforeFirstDraw = 2;
constexpr int64_t kBellGapMs = 250;

// Compares only the first five letters, so "linux-16color" counts as "linux" too; an unset TERM
// counts as knowing the shapes.
bool terminalKnowsCursorShapes() {
    const char* term = std::getenv("TERM");
    return !(term && std::strncmp(term, "linux", 5) == 0);
}

bool sameFile(int a, int b) {
    struct stat sa {
    }, sb{};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
}  // namespace

Console::Console(Machine& machine, bool useTerminal)
    : machine_(machine),
      painter_(machine.options().adapter == Adapter::Monochrome, terminalKnowsCursorShapes()) {
    startMs_ = machine_.clock().nowMs();
    if (!useTerminal) return;
    terminal_.open();
    // Keys from a pipe or a file on standard input (never from the terminal twice).
    readStdin_ = !isatty(STDIN_FILENO) && fcntl(STDIN_FILENO, F_GETFL) != -1;
}

Console::~Console() {
    restore();
    terminal_.close();
}

void Console::setOutputSink(std::function<void(std::string_view)> sink) {
    sink_ = std::move(sink);
    // The new sink has seen nothing yet, so the next paint may not build on what was sent
    // elsewhere.
    painter_.invalidate();
}

void Console::dropOutputSink() {
    if (!sink_) return;
    sink_ = nullptr;
    taken_ = false;
    if (suspended_) hostsignals::setChildRunning(false);
    suspended_ = false;
}

void Console::output(std::string_view bytes) {
    if (bytes.empty()) return;
    if (sink_)
        sink_(bytes);
    else
        terminal_.write(bytes);
}

// Raw mode is entered once, at the first call that succeeds; a sink has no modes to set. On
// failure taken_ stays false and a later call tries again.
bool Console::takeTerminal() {
    if (taken_) return true;
    if (!sink_ && !terminal_.enterRaw()) return false;
    taken_ = true;
    painter_.invalidate();
    fitToTerminal();
    return true;
}

void Console::fitToTerminal() {
    int rows = 0, columns = 0;
    if (!sink_ && terminal_.size(rows, columns)) painter_.setTerminalSize(rows, columns);
}

void Console::draw() {
    if (suspended_ || headless()) return;
    if (!taken_) {
        // Only the terminal waits for the ticks; a sink is drawn to at once.
        if (!sink_ && machine_.pit().ticksRaised() < kTicksBeforeFirstDraw) return;
        if (!takeTerminal()) return;
    }
    const Video::Cursor c = machine_.video().cursor(0);
    CursorState cursor;
    cursor.row = c.row;
    cursor.col = c.col;
    cursor.visible = c.visible && c.row < Video::kRows && c.col < Video::kColumns;
    cursor.underline = c.startLine > c.endLine / 2;
    output(painter_.paint(machine_.video().page(0), cursor));
}

void Console::redrawAll() {
    painter_.invalidate();
    fitToTerminal();
    draw();
}

void Console::onTick() {
    const uint64_t tick = machine_.pit().ticksRaised();
    // Several calls within one tick cost one draw at most.
    if (tick == lastDrawTick_) return;
    lastDrawTick_ = tick;
    draw();
}

void Console::keysWanted() {
    if (!keysActive_) {
        keysActive_ = true;
        if (terminal_.isOpen() && !suspended_) takeTerminal();
    }
    pollKeys();
}

void Console::pollKeys() {
    const int64_t now = machine_.clock().nowMs();
    // On the host clock the devices are asked at most once a millisecond, however busy the loop.
    const bool due = !machine_.clock().isReal() || now != lastKeyReadMs_;
    if (keysActive_ && !suspended_ && due) {
        lastKeyReadMs_ = now;
        char buffer[256];
        if (taken_ && terminal_.isOpen()) {
            bool gone = false;
            const std::string_view bytes = terminal_.readAvailable(buffer, sizeof buffer, gone);
            if (!bytes.empty()) queueKeys(terminalKeys_.feed(bytes, now));
            // The sysop's terminal went away (its window closed): the run goes on headless.
            if (gone) {
                terminal_.close();
                taken_ = false;
            }
        }
        if (readStdin_) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            // The zero timeout keeps the read below from blocking the machine on a quiet pipe.
            if (::poll(&p, 1, 0) > 0) {
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n > 0)
                    queueKeys(stdinKeys_.feed(std::string_view(buffer, size_t(n)), now));
                else if (n == 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                    // A failed read without one of these flags, such as an interrupted one, leaves
                    // the input in use for the next poll.
                    readStdin_ = false;  // the end of the script
                    stdinEnded_ = true;
                }
            }
        }
        if (terminalKeys_.waiting()) queueKeys(terminalKeys_.expire(now));
        if (stdinKeys_.waiting()) queueKeys(stdinKeys_.expire(now));
    }
    deliverKeys();
}

void Console::typeBytes(std::string_view bytes) {
    const int64_t now = machine_.clock().nowMs();
    queueKeys(terminalKeys_.feed(bytes, now));
    // The time passed is already past the wait, so an Escape that ends the bytes becomes a key now
    // and not at a later poll.
    queueKeys(terminalKeys_.expire(now + KeyDecoder::kEscapeWaitMs));
    deliverKeys();
}

void Console::queueKeys(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys)
        if (typed_.size() < kTypeAhead) typed_.push_back(k);
}

void Console::deliverKeys() {
    Bios& bios = machine_.bios();
    // Keys the BIOS has no room for stay queued until the next poll.
    while (!typed_.empty() && bios.keyRoom() > 0) {
        bios.pushKey(typed_.front());
        typed_.pop_front();
    }
}

void Console::addPollFds(std::vector<struct pollfd>& fds) const {
    // These conditions match those in pollKeys: a descriptor listed but not read there would wake
    // the wait again and again.
    if (!keysActive_ || suspended_) return;
    if (taken_ && terminal_.isOpen()) fds.push_back(pollfd{terminal_.fd(), POLLIN, 0});
    if (readStdin_) fds.push_back(pollfd{STDIN_FILENO, POLLIN, 0});
}

// Gives the earlier of the two decoders' deadlines: 1200 and 1150 give 1150. When neither waits,
// ms is left untouched and the result is false.
bool Console::keyDeadline(int64_t& ms) const {
    bool any = false;
    for (const KeyDecoder* d : {&terminalKeys_, &stdinKeys_}) {
        if (!d->waiting()) continue;
        ms = any ? std::min(ms, d->deadlineMs()) : d->deadlineMs();
        any = true;
    }
    return any;
}

void Console::ringBell() {
    if (!taken_ || suspended_) return;
    const int64_t now = machine_.clock().nowMs();
    // A bell dropped here does not restart the gap: after one at 1000 ms, 1100 is silent and 1250
    // sounds.
    if (now - lastBellMs_ < kBellGapMs) return;
    lastBellMs_ = now;
    output("\a");
}

void Console::suspendForChild() {
    if (suspended_) return;
    if (taken_) {
        output(painter_.release());
        if (!sink_) terminal_.restoreModes();
    }
    // taken_ stays set, which tells resumeAfterChild to take the screen back.
    suspended_ = true;
    hostsignals::setChildRunning(true);
}

void Console::resumeAfterChild() {
    if (!suspended_) return;
    // Cleared before redrawAll, as draw does nothing while suspended.
    suspended_ = false;
    hostsignals::setChildRunning(false);
    if (taken_) {
        if (!sink_) terminal_.enterRaw();
        redrawAll();
    }
}

void Console::yieldDevice(int fd) {
    if (terminal_.isOpen() && terminal_.isSameDevice(fd)) {
        // The terminal is the caller's: nothing more of the local screen goes to it (no last
        // screen left standing), and its modes go back as the console found them before the line
        // sets its own. The run goes on headless.
        if (taken_ && !suspended_) output(painter_.release());
        if (suspended_) hostsignals::setChildRunning(false);
        taken_ = suspended_ = false;
        terminal_.close();
    }
    // Also catches a duplicate of standard input under another number; otherwise the console would
    // eat the caller's bytes as keys.
    if (fd == STDIN_FILENO || sameFile(fd, STDIN_FILENO)) readStdin_ = false;
}

bool Console::standsApart() const {
    if (sink_) return true;
    return terminal_.isOpen() && !readStdin_;
}

void Console::restore() {
    // The last screen as it is now stays standing, even for a run that never drew before.
    if (!suspended_ && !headless() && takeTerminal()) draw();
    if (!taken_) return;
    // When suspended, suspendForChild has already sent the painter's release.
    if (!suspended_) output(painter_.release());
    if (!sink_) terminal_.restoreModes();
    taken_ = false;
    if (suspended_) hostsignals::setChildRunning(false);
    suspended_ = false;
}

}  // namespace pc
