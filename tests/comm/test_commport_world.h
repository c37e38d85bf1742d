#pragma once
// A remote call on an in-memory line. The line is wrapped in a scripted endpoint: the machine
// pumps it at every poll, which is every turn of a door's wait loop, so a test moves the manual
// clock and plays the caller from there and every wait stays deterministic.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "comm/serial.h"
#include "door/doorstate.h"
#include "output/localwindow.h"
#include "platform/host/line_endpoint.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"
#include "tests/comm/test_scripted_line.h"
#include "tests/door/test_startup_world.h"

namespace commworld {

class CommWorld : public startupworld::StartupWorld {
  protected:
    void SetUp() override {
        StartupWorld::SetUp();
        fresh();
    }
    void TearDown() override {
        lk::comClose(1);
        StartupWorld::TearDown();
    }

    // A new machine with COM1's UART on the scripted line, and a DOOR.SYS caller at 2400.
    void fresh() {
        build(pc::Adapter::Vga, "");
        line = std::make_shared<pc::MemoryEndpoint>();
        scripted = std::make_shared<commtest::ScriptedLine>(line);
        pcm().fitUart(0x3F8, 4, scripted);
        lk::WinDefine(1, 0, 1, 1, 23, 80);
        lk::WinDefine(2, 0, 24, 1, 25, 80);
        lk::DoorState& d = lk::door();
        d.activeWindow = 1;
        d.bbsType = "LOCAL2";  // nothing to write back when a test ends the door
        d.commPort = 1;
        d.portSpeed = 2400;
        d.dataBits = 8;
        pumps = 0;
    }

    // Each pump moves the clock by stepMs; a wait that never ends fails the test instead.
    void driveClock(int64_t stepMs, int64_t limit = 2'000'000) {
        scripted->onPump = [this, stepMs, limit] {
            if (++pumps > limit) throw std::runtime_error("the wait never ended");
            clock().advanceMs(stepMs);
            if (everyPump) everyPump();
        };
    }

    double secondsOfDay() { return pcm().clock().msSinceMidnight() / 1000.0; }

    std::shared_ptr<pc::MemoryEndpoint> line;
    std::shared_ptr<commtest::ScriptedLine> scripted;
    std::function<void()> everyPump;
    int64_t pumps = 0;
};

}  // namespace commworld
