#pragma once
// The sysop's console: the controlling terminal when the process has one (and it is not the
// device that carries the caller), else headless. It shows text page 0 by difference, CP437 as
// Unicode with the 16 colours, blink and the hardware cursor, and turns the terminal's keys into
// BIOS keys. Headless, it still takes keys from standard input when that is a pipe or a file
// (a script can answer the local log-on), until a line takes standard input for the caller.
#include <poll.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/console_keys.h"
#include "platform/host/screen_painter.h"
#include "platform/host/terminal.h"

namespace pc {

class Machine;

class Console {
  public:
    // Keys typed ahead beyond this are dropped, as a full keyboard buffer drops them.
    static constexpr size_t kTypeAhead = 256;

    Console(Machine& machine, bool useTerminal);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool headless() const { return !terminal_.isOpen() && !sink_; }
    // Headless, and the keys standard input had are all taken and it has ended: no key can come.
    bool keysEnded() const {
        return headless() && stdinEnded_ && typed_.empty() && !stdinKeys_.waiting();
    }
    // The console is a terminal of its own: no line took it for a caller (a line on the same
    // device makes it yield) and its keys do not come from standard input, where hosts put a
    // caller. Whoever types at it is not on a line. A test's sink stands apart.
    bool standsApart() const;
    // The console draws on the terminal behind this descriptor.
    bool holdsDevice(int fd) const { return taken_ && !sink_ && terminal_.isSameDevice(fd); }

    // Brings the terminal up to date with page 0 (cheap when nothing changed). The first drawing
    // waits until the run is a few ticks old, so a caller's line on this same terminal is seen
    // and yielded before anything is drawn on it.
    void draw();
    // Everything again (after the terminal was resized or lent to a child).
    void redrawAll();
    // Called at every tick: draws when due.
    void onTick();

    // Reads the keys the terminal (or standard input) has for the BIOS keyboard buffer.
    void pollKeys();
    // The door asked for a key (int 16h): from now on keys are read as they come.
    void keysWanted();
    // Descriptors idle() should wake for, and the time by which it must wake for the keys.
    void addPollFds(std::vector<struct pollfd>& fds) const;
    bool keyDeadline(int64_t& ms) const;

    // The bell, once per sound (the speaker started) and not more often than every 250 ms.
    void ringBell();
    void speakerSounded() { ringBell(); }

    // exec: the terminal as it was found for the child, then taken back and redrawn whole.
    void suspendForChild();
    void resumeAfterChild();
    // A line opened this descriptor for the caller: if it is the console's terminal the console
    // gives it up and goes headless; if it is standard input, keys are no longer read from it.
    void yieldDevice(int fd);
    // Gives the terminal back as it was found, the last screen left standing. Safe to repeat.
    void restore();

    // Tests: draw into a function instead of a terminal (the console is then not headless), and
    // type terminal bytes at the keyboard.
    void setOutputSink(std::function<void(std::string_view)> sink);
    // The sink is let go (its target may be gone by now): nothing more is drawn into it.
    void dropOutputSink();
    void typeBytes(std::string_view bytes);

  private:
    void output(std::string_view bytes);
    bool takeTerminal();
    void fitToTerminal();
    void deliverKeys();
    void queueKeys(const std::vector<uint16_t>& keys);

    Machine& machine_;
    Terminal terminal_;
    std::function<void(std::string_view)> sink_;
    ScreenPainter painter_;
    KeyDecoder terminalKeys_;
    KeyDecoder stdinKeys_{true};
    std::deque<uint16_t> typed_;
    bool taken_ = false;      // raw mode and the screen drawn on the terminal
    bool suspended_ = false;  // lent to a child
    bool keysActive_ = false;
    bool readStdin_ = false;
    bool stdinEnded_ = false;  // standard input was read for keys up to its end
    int64_t startMs_ = 0;
    int64_t lastBellMs_ = -1'000'000;
    int64_t lastKeyReadMs_ = -1;
    uint64_t lastDrawTick_ = 0;
};

}  // namespace pc
