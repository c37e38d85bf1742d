#pragma once
// A live local door, as a door program has it when it calls the library's small routines, and a
// line whose every pump moves the manual clock so the door's waits run their course at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "door/doorstate.h"
#include "door/startup.h"
#include "platform/host/line_endpoint.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace localdoor {

// A line nobody calls on whose every pump moves the manual clock, so the door's waits (the
// closing sequence) run their course without sleeping.
class ClockPump final : public pc::LineEndpoint {
  public:
    explicit ClockPump(pc::ManualClock& clock) : clock_(clock) {}
    void pump() override {
        if (++pumps_ > 1'000'000) throw std::runtime_error("a wait never ended");
        clock_.advanceMs(100);
    }
    bool receive(uint8_t&) override { return false; }
    bool transmit(uint8_t) override { return true; }
    pc::ModemInputs modemInputs() const override { return {}; }
    void hangUp() override {}
    std::string name() const override { return "clock pump"; }

  private:
    pc::ManualClock& clock_;
    int64_t pumps_ = 0;
};

class LocalDoorWorld : public testworld::TestWorld {
  protected:
    void pumpClock() {
        pcm().fitUart(0x220, 5, std::make_shared<ClockPump>(clock()));
        pc::inp(0x220 + 7);  // its first register access attaches it
    }
    // A live local door, as a door program has it when it calls these.
    void startLocalDoor() {
        put("DOOR.CFG", "C:\\BBS\\DOOR.SYS\r\nBoard\r\nAnn\r\nLee\r\n");
        build(pc::Adapter::Vga, "DOOR.CFG LOCAL2");
        lk::startDoor();
        pc::files::close(lk::configFileNumber());
        lk::door().programTitle = "Gravewood Hall";
    }
    bool screenShows(const std::string& text) {
        for (int row = 0; row < 25; ++row)
            if (pcm().screenRow(row).find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace localdoor
