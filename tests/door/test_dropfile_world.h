#pragma once
// A world for the drop-file tests: a game configuration naming the drop file, the four COM ports
// fitted with in-memory lines, and a run of start-up as the BBS would begin it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "door/doorstate.h"
#include "door/startup.h"
#include "platform/host/line_endpoint.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"
#include "tests/support/DropFileLines.h"
#include "tests/support/TestWorld.h"

namespace dropworld {

using droplines::crlf;

// The exit code of a step that must end the process.
inline int exitCodeOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const pc::ProcessExit& exit) {
        return exit.code;
    }
    ADD_FAILURE() << "the step did not end the process";
    return -1;
}

// A line nobody calls on whose every pump moves the manual clock: the machine pumps its lines at
// each turn of a door's wait loop, so the door's waits run their course without sleeping.
class ClockDriver final : public pc::LineEndpoint {
  public:
    ClockDriver(pc::ManualClock& clock, int64_t stepMs) : clock_(clock), stepMs_(stepMs) {}
    void pump() override {
        if (++pumps_ > 1'000'000) throw std::runtime_error("a wait never ended");
        clock_.advanceMs(stepMs_);
    }
    bool receive(uint8_t&) override { return false; }
    bool transmit(uint8_t) override { return true; }
    pc::ModemInputs modemInputs() const override { return {}; }
    void hangUp() override {}
    std::string name() const override { return "clock driver"; }

  private:
    pc::ManualClock& clock_;
    int64_t stepMs_;
    int64_t pumps_ = 0;
};

class DropWorld : public testworld::TestWorld {
  protected:
    // COM1 to COM4 at their usual addresses and interrupts.
    static constexpr std::array<uint16_t, 4> kBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    static constexpr std::array<int, 4> kIrqs = {4, 3, 4, 3};

    // Writes the drop file and GAME.CFG naming it, builds the machine with the command tail
    // "GAME.CFG <options>" and fits the ports. Start-up itself is left to the test.
    void prepare(const std::string& dropName, const std::string& bytes,
                 const std::string& options = "") {
        put(dropName, bytes);
        put("GAME.CFG", crlf({dropName, "Gravewood BBS", "Sam", "Sysop"}));
        build(pc::Adapter::Vga, options.empty() ? "GAME.CFG" : "GAME.CFG " + options);
        for (std::size_t i = 0; i < kBases.size(); ++i) {
            lines_[i] = std::make_shared<pc::MemoryEndpoint>();
            pcm().fitUart(kBases[i], kIrqs[i], lines_[i]);
        }
    }

    // prepare() and start-up, as the BBS runs the door.
    void start(const std::string& dropName, const std::string& bytes,
               const std::string& options = "") {
        prepare(dropName, bytes, options);
        lk::startDoor();
    }

    // From here on every turn of a wait moves the clock by stepMs.
    void driveClock(int64_t stepMs) {
        constexpr uint16_t kDriverBase = 0x220;  // no COM port lives here
        pcm().fitUart(kDriverBase, 5, std::make_shared<ClockDriver>(clock(), stepMs));
        pc::inp(kDriverBase + 7);  // its first register access attaches it
    }

    // The in-memory line of COMn (1 to 4).
    pc::MemoryEndpoint& line(int n) { return *lines_[static_cast<std::size_t>(n - 1)]; }
    bool anyLineTouched() {
        for (auto& l : lines_)
            if (l->attached() || l->dtr()) return true;
        return false;
    }

    // Every row of the local screen, one after the other.
    std::string screenText() {
        std::string all;
        for (int row = 0; row < 25; ++row) all += pcm().screenRow(row) + "\n";
        return all;
    }

    lk::DoorState& d() { return lk::door(); }

    std::array<std::shared_ptr<pc::MemoryEndpoint>, 4> lines_;
};

}  // namespace dropworld
