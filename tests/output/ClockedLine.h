#pragma once
// A test line for the output tests, as they share it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/host/line_endpoint.h"
#include "platform/pc/clock.h"

namespace outputtest {

// The in-memory line, with the manual clock moving 10 ms at every pump of the line: the door's
// timed waits (the closing countdown of a shutdown) then end as they would on a real line.
class ClockedLine final : public pc::LineEndpoint {
  public:
    ClockedLine(std::shared_ptr<pc::MemoryEndpoint> inner, pc::ManualClock& clock)
        : inner_(std::move(inner)), clock_(clock) {}
    bool attach() override { return inner_->attach(); }
    void detach() override { inner_->detach(); }
    void pump() override {
        inner_->pump();
        clock_.advanceMs(10);
    }
    bool receive(uint8_t& byte) override { return inner_->receive(byte); }
    bool transmit(uint8_t byte) override {
        if (onTransmit) onTransmit();
        return inner_->transmit(byte);
    }
    pc::ModemInputs modemInputs() const override { return inner_->modemInputs(); }
    void setModemOutputs(bool dtr, bool rts) override { inner_->setModemOutputs(dtr, rts); }
    void setLineFormat(const pc::LineFormat& f) override { inner_->setLineFormat(f); }
    void hangUp() override { inner_->hangUp(); }
    std::string name() const override { return inner_->name(); }

    std::function<void()> onTransmit;  // a test's hook on every byte put on the line

  private:
    std::shared_ptr<pc::MemoryEndpoint> inner_;
    pc::ManualClock& clock_;
};

}  // namespace outputtest
