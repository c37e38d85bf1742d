#pragma once
// The line sides that reach a real caller: the process's standard input/output (how a Linux BBS
// hands a caller to a native door), an inherited descriptor or socket, and a serial device or pty
// opened by path. All are driven without blocking: output waits in a buffer the host drains, and a
// host that will not take more holds the UART's THR busy.
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/line_endpoint.h"

namespace pc {

class HostEndpoint final : public LineEndpoint {
  public:
    struct DeviceOptions {
        bool ignoreCarrier = false;  // ",local": no DCD wired; the carrier is the device being open
        bool ignoreCts = false;      // ",nocts": no CTS wired; CTS reads as up
    };
    // Standard input and output; a console on the same terminal is told to let go of it.
    static std::shared_ptr<HostEndpoint> standardIo(Machine& machine);
    // Inherited descriptors (the same one twice for a socket or a terminal).
    static std::shared_ptr<HostEndpoint> descriptors(int inFd, int outFd);
    // A serial device or pty: its speed and format follow the divisor and LCR, its modem lines
    // are the UART's (a pty has none: the far side's presence is the carrier, CTS and DSR are up).
    static std::shared_ptr<HostEndpoint> device(std::string path, DeviceOptions options);

    ~HostEndpoint() override;

    bool attach() override;
    void detach() override;
    void pump() override;
    bool receive(uint8_t& byte) override;
    bool transmit(uint8_t byte) override;
    OutputRing* outputRing() override { return &outRing_; }
    ModemInputs modemInputs() const override;
    void setModemOutputs(bool dtr, bool rts) override;
    void setLineFormat(const LineFormat& format) override;
    void setCtsHold(bool hold) override;
    void addPollFds(std::vector<struct pollfd>& fds) override;
    void hangUp() override { loseCarrier(); }
    std::string name() const override;

    bool hasModemLines() const { return hasModemLines_; }
    // The modes a caller's terminal gets from the modes it was found in: raw bytes; a line whose
    // speed is the BBS's (keepFormat) keeps its character size, parity and stop bits.
    static struct termios callerModes(const struct termios& found, bool keepFormat);

  private:
    enum class Kind { StandardIo, Descriptors, Device };
    // How a descriptor was found, to give it back so.
    struct Found {
        int fd = -1;
        int io = -1;             // what is read and written: fd, or a non-blocking open of its own
        bool pollFirst = false;  // io may block: only what poll says is possible
        int flags = 0;
        bool socket = false;
        bool unixDomain = false;  // a socket whose sends are kept small (see flushHost)
        bool fifo = false;
        bool pty = false;  // the slave side of a pty: a host on its master relays it
        bool terminal = false;
        struct termios settings {};
    };
    HostEndpoint(Kind kind, Machine* machine, int inFd, int outFd, std::string path,
                 DeviceOptions options);
    bool prepare(int fd, Found& found);
    void restore(Found& found);
    const Found& writer() const { return outFd_ == inFd_ ? in_ : out_; }
    void readHost();
    bool flushHost();
    void readModemLines();
    void waitForHostToRead();
    void loseCarrier();
    void failed(const std::string& what, int error) const;

    Kind kind_;
    Machine* machine_;
    int inFd_, outFd_;
    std::string path_;
    DeviceOptions options_;
    bool attached_ = false;
    Found in_, out_;
    bool hasModemLines_ = false;
    bool connected_ = true;
    int modemBits_ = 0;  // TIOCM_* as last read
    bool outputsKnown_ = false, dtr_ = false, rts_ = false;
    bool breakOn_ = false;

    std::vector<uint8_t> inBuf_;
    std::size_t inHead_ = 0, inTail_ = 0;
    std::vector<uint8_t> outBuf_;
    OutputRing outRing_;  // over outBuf_; its data is null while detached or without carrier

    std::chrono::steady_clock::time_point nextPump_{}, nextFlush_{}, nextModemRead_{};
    // The last time the host took output, or had none waiting.
    std::chrono::steady_clock::time_point lastTaken_ = std::chrono::steady_clock::now();
    // The last time the host took a byte (none yet: the clock's start).
    std::chrono::steady_clock::time_point lastWritten_{};
    ReadyFd ready_;
};

}  // namespace pc
