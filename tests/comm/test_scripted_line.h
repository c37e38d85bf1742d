#pragma once
// The caller's in-memory line with a pump that calls back into the test. The machine pumps its
// lines at every poll, which is every turn of a door's wait loop, so a test hooked in here moves
// the manual clock and plays its script from there, and every wait stays deterministic.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/line_endpoint.h"

namespace commtest {

class ScriptedLine final : public pc::LineEndpoint {
  public:
    explicit ScriptedLine(std::shared_ptr<pc::MemoryEndpoint> inner) : inner_(std::move(inner)) {}
    std::function<void()> onPump;

    bool attach() override { return inner_->attach(); }
    void detach() override { inner_->detach(); }
    void pump() override {
        inner_->pump();
        if (onPump) onPump();
    }
    bool receive(uint8_t& byte) override { return inner_->receive(byte); }
    bool receiveUnbuffered(uint8_t& byte) override { return inner_->receiveUnbuffered(byte); }
    bool transmit(uint8_t byte) override { return inner_->transmit(byte); }
    pc::ModemInputs modemInputs() const override { return inner_->modemInputs(); }
    void setModemOutputs(bool dtr, bool rts) override { inner_->setModemOutputs(dtr, rts); }
    void setLineFormat(const pc::LineFormat& f) override { inner_->setLineFormat(f); }
    void addPollFds(std::vector<struct pollfd>& fds) override { inner_->addPollFds(fds); }
    void hangUp() override { inner_->hangUp(); }
    std::string name() const override { return inner_->name(); }

  private:
    std::shared_ptr<pc::MemoryEndpoint> inner_;
};

}  // namespace commtest
