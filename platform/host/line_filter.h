#pragma once
// A line that speaks something on top of plain bytes (telnet, UTF-8): a filter between the UART
// and the host's endpoint. The door keeps seeing the bytes a modem would give it.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/host/line_endpoint.h"

namespace pc {

class ByteFilter {
  public:
    virtual ~ByteFilter() = default;
    // One byte from the host: what it gives the door (none, one or more bytes) goes to toDoor,
    // what must be answered to the host (a telnet reply) to toHost.
    virtual void fromHost(uint8_t byte, std::string& toDoor, std::string& toHost) = 0;
    // One byte the door sends, as the host must carry it.
    virtual void fromDoor(uint8_t byte, std::string& toHost) = 0;
    // Said to the host as soon as the line is taken (a telnet server's own option offers).
    virtual std::string greeting() { return {}; }
    // The caller's bytes are no conversation any more (a flood of telnet negotiation): the line
    // is dropped as a lost carrier.
    virtual bool callerGone() const { return false; }
    // For the line's name: "telnet", "utf8".
    virtual std::string name() const = 0;
};

class FilteredEndpoint final : public LineEndpoint {
  public:
    // Answers to the caller (telnet replies) the host has not taken yet, beyond which a caller
    // that sends requests and reads nothing is taken as gone. The door's own output waits in the
    // host's line, not here, so only a caller's requests fill this: an honest one owes a few
    // dozen bytes of answers at most.
    static constexpr std::size_t kMostOwed = 1024;

    FilteredEndpoint(std::shared_ptr<LineEndpoint> inner, std::unique_ptr<ByteFilter> filter);

    bool attach() override;
    void detach() override;
    void pump() override;
    bool receive(uint8_t& byte) override;
    // A byte is taken whole once what came before it has gone to the host; the bytes it turns
    // into go on as the host takes them, so THR stays busy only while the host is full.
    bool transmit(uint8_t byte) override;
    ModemInputs modemInputs() const override;
    void setModemOutputs(bool dtr, bool rts) override { inner_->setModemOutputs(dtr, rts); }
    void setLineFormat(const LineFormat& format) override { inner_->setLineFormat(format); }
    void setCtsHold(bool hold) override { inner_->setCtsHold(hold); }
    void addPollFds(std::vector<struct pollfd>& fds) override;
    void hangUp() override { inner_->hangUp(); }
    std::string name() const override;

  private:
    // Hands what waits for the host to the inner line; true when nothing waits any more.
    bool drainToHost();
    // The caller is taken as gone: the inner line's carrier falls and nothing waits any more.
    void dropCaller(const char* why);

    std::shared_ptr<LineEndpoint> inner_;
    std::unique_ptr<ByteFilter> filter_;
    std::string toHost_;  // filtered output (and replies) the inner line has not taken yet
    std::size_t toHostHead_ = 0;
    std::deque<uint8_t> toDoor_;
    std::string scratch_;
    ReadyFd ready_;
    bool dropped_ = false;
};

}  // namespace pc
