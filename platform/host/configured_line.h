#pragma once
// The line behind one COM port as this run configures it: the environment's setting (GH_COMn),
// else the door's own word from its drop file, else standard input/output. The host side is built
// at the UART's first access, so the door can still name its line after the machine is up.
#include <memory>
#include <string>

#include "platform/host/line_endpoint.h"
#include "platform/host/line_spec.h"

namespace pc {

class ConfiguredLine final : public LineEndpoint {
  public:
    // fromEnvironment: the sysop named this line; the door's word does not replace it.
    ConfiguredLine(Machine& machine, int comNumber, LineSpec lineSpec, bool fromEnvironment);

    int comNumber() const { return comNumber_; }
    const LineSpec& lineSpec() const { return spec_; }
    // The door's line for this port; false when the environment's line is kept.
    bool assign(const std::string& line);
    void addOption(const std::string& option);
    // The host device behind this line is the one behind descriptor fd.
    bool sharesDevice(int fd) const;
    // The line is a caller the host handed over: standard input/output or inherited descriptors
    // on a terminal or a socket (not a serial device, where a modem may wait for another call).
    bool carriesHandedOverCaller() const;

    bool attach() override;
    void detach() override;
    void pump() override;
    bool receive(uint8_t& byte) override;
    bool transmit(uint8_t byte) override;
    OutputRing* outputRing() override { return line_ ? line_->outputRing() : nullptr; }
    ModemInputs modemInputs() const override;
    void setModemOutputs(bool dtr, bool rts) override;
    void setLineFormat(const LineFormat& format) override;
    void setCtsHold(bool hold) override;
    void addPollFds(std::vector<struct pollfd>& fds) override;
    void hangUp() override;
    std::string name() const override;

  private:
    // A line of inherited descriptors names ones the host really handed over (said on stderr
    // when not).
    bool handedOver() const;

    Machine& machine_;
    int comNumber_;
    LineSpec spec_;
    bool fromEnvironment_;
    bool understood_ = true;  // false: the door named a line that is none (said on stderr)
    std::shared_ptr<LineEndpoint> line_;  // built at the first attach
};

// The endpoint a line setting describes, with its filters (telnet, UTF-8) in front of the host's
// line; null for "none".
std::shared_ptr<LineEndpoint> makeEndpoint(Machine& machine, const LineSpec& lineSpec);

}  // namespace pc
