#pragma once
// Where a UART's bytes really go. The UART model (Uart8250) keeps the registers; its line side is
// one of these: the process's standard input/output, an inherited descriptor or socket, a serial
// device or pty by path (host_endpoint.h), or the in-memory line that tests type into.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Clock;
class Machine;

// What the far end drives: the UART's modem status inputs.
struct ModemInputs {
    bool cts = true;
    bool dsr = true;
    bool ri = false;
    bool dcd = true;
    friend bool operator==(const ModemInputs&, const ModemInputs&) = default;
};

enum class Parity { None, Odd, Even, Mark, Space };

// The line format the door programmed: rate from the divisor latch, the rest from LCR.
struct LineFormat {
    uint32_t bitsPerSecond = 0;  // 0: no divisor programmed yet
    int dataBits = 8;
    int stopBits = 1;
    Parity parity = Parity::None;
    bool breakOn = false;
    friend bool operator==(const LineFormat&, const LineFormat&) = default;
};

// The output queue of a line that hands the door's bytes to its host unchanged: a ring the UART
// puts THR's byte in without a call. A byte goes in only while there is room, as transmit() takes
// it.
struct OutputRing {
    uint8_t* data = nullptr;  // null while bytes cannot go this way (transmit() decides then)
    std::size_t mask = 0;     // the ring's size - 1, a power of two
    std::size_t head = 0;     // free-running counts: bytes the host took, and bytes queued
    std::size_t tail = 0;
    std::size_t waiting() const { return tail - head; }
    // False when the ring is full (THR stays busy).
    bool put(uint8_t byte) {
        if (tail - head > mask) return false;
        data[tail++ & mask] = byte;
        return true;
    }
};

class LineEndpoint {
  public:
    virtual ~LineEndpoint() = default;

    // Takes hold of the host side; done at the UART's first register access, so a run that never
    // touches its port never touches the line. False: there is no line here (the UART reads as
    // absent), and the reason went to stderr.
    virtual bool attach() { return true; }
    // Flushes what is queued for the host and gives the host side back as it was found. Safe to
    // call more than once.
    virtual void detach() {}
    // Host I/O: moves bytes between the host and the endpoint's buffers and refreshes the modem
    // inputs. Called often; cheap when there is nothing to do.
    virtual void pump() {}
    // The next received byte, offered only while the UART's RBR is free.
    virtual bool receive(uint8_t& byte) = 0;
    // A byte that arrives whether RBR is free or not, as on a wire with no buffer: it overruns an
    // unread RBR. Only the in-memory line has such bytes.
    virtual bool receiveUnbuffered(uint8_t& /*byte*/) { return false; }
    // Hands one byte to the host; false when the host cannot take it now (THR stays busy).
    virtual bool transmit(uint8_t byte) = 0;
    // The line's output ring, when its bytes go to the host as they are; null when transmit() is
    // the only way. Asked once the line is attached; the ring stays where it is while the line
    // lives, and its data is null whenever transmit() must decide.
    virtual OutputRing* outputRing() { return nullptr; }
    virtual ModemInputs modemInputs() const = 0;
    virtual void setModemOutputs(bool /*dtr*/, bool /*rts*/) {}
    virtual void setLineFormat(const LineFormat& /*format*/) {}
    // An 8250 has no flow control of its own: the door's driver holds its output while CTS is
    // low, or (its CTS flow off, as at the shutdown) sends regardless. The UART sees which, and a
    // host device's own CTS hold follows it (true: hold while CTS is low).
    virtual void setCtsHold(bool /*hold*/) {}
    // The descriptors the machine should wake for when it sleeps.
    virtual void addPollFds(std::vector<struct pollfd>& /*fds*/) {}
    // The host hung up (SIGHUP): the carrier falls for good.
    virtual void hangUp() = 0;
    // For messages: "standard input/output", "/dev/ttyS0", ...
    virtual std::string name() const = 0;
};

// A descriptor that always polls readable: a sleeping machine wakes at once while an endpoint holds
// bytes the UART has not taken yet.
class ReadyFd {
  public:
    ReadyFd();
    ~ReadyFd();
    ReadyFd(const ReadyFd&) = delete;
    ReadyFd& operator=(const ReadyFd&) = delete;
    void addTo(std::vector<struct pollfd>& fds) const;

  private:
    int fd_ = -1;
};

// The in-memory line for tests: the test plays the caller and the modem.
class MemoryEndpoint final : public LineEndpoint {
  public:
    MemoryEndpoint();

    // The caller types: the bytes wait here until the UART's RBR is free, so none is lost.
    void feed(std::string_view bytes);
    // The bytes arrive at line speed whether RBR was read or not (overrun when it was not).
    void feedWire(std::string_view bytes);
    std::size_t pendingInput() const { return buffered_.size() + wire_.size(); }

    // What the door sent so far; takeSent() also forgets it.
    const std::string& sent() const { return sent_; }
    std::string takeSent();

    // The host takes at most this many more bytes before it is full (back-pressure) ...
    void setHostRoom(std::size_t bytes);
    // ... or at most this many bytes a second of that clock, the way a slow caller reads: the
    // host's room fills at that rate and holds a second's worth at most ...
    void setHostRate(std::size_t bytesPerSecond, std::shared_ptr<Clock> clock);
    // ... or any amount (the default).
    void unlimitedHostRoom();

    void setCts(bool on) { inputs_.cts = on; }
    void setDsr(bool on) { inputs_.dsr = on; }
    void setRi(bool on) { inputs_.ri = on; }
    void setDcd(bool on) { inputs_.dcd = on; }
    // The line cannot be opened: the UART reads as absent.
    void failToAttach() { failAttach_ = true; }

    bool dtr() const { return dtr_; }
    bool rts() const { return rts_; }
    const LineFormat& format() const { return format_; }
    bool attached() const { return attached_; }
    int formatChanges() const { return formatChanges_; }

    bool attach() override;
    void detach() override { attached_ = false; }
    bool receive(uint8_t& byte) override;
    bool receiveUnbuffered(uint8_t& byte) override;
    bool transmit(uint8_t byte) override;
    ModemInputs modemInputs() const override { return inputs_; }
    void setModemOutputs(bool dtr, bool rts) override;
    void setLineFormat(const LineFormat& format) override;
    void setCtsHold(bool hold) override { ctsHold_ = hold; }
    bool ctsHold() const { return ctsHold_; }
    void addPollFds(std::vector<struct pollfd>& fds) override;
    void hangUp() override { inputs_.dcd = false; }
    std::string name() const override { return "in-memory line"; }

  private:
    std::deque<uint8_t> buffered_;
    std::deque<uint8_t> wire_;
    std::string sent_;
    bool limited_ = false;
    std::size_t room_ = 0;
    std::shared_ptr<Clock> rateClock_;  // set while a rate limits the host
    std::size_t rate_ = 0;
    int64_t rateCredit_ = 0;  // thousandths of a byte the host may take now
    int64_t rateSince_ = 0;   // the clock's reading the credit is counted to
    ModemInputs inputs_;
    bool dtr_ = false, rts_ = false;
    LineFormat format_;
    int formatChanges_ = 0;
    bool attached_ = false;
    bool failAttach_ = false;
    bool ctsHold_ = true;
    ReadyFd ready_;
};

// Fits the UARTs the sysop configured for this run (see docs/serial-lines.md): COM1-COM4 at their
// usual addresses, each backed by the line its GH_COMn variable names, standard input/output when
// unset. Called by the machine when it runs with host serial lines.
void fitConfiguredUarts(Machine& machine);

// One port's configuration, as read from the environment.
struct LineSetting {
    std::string line;  // "stdio", "fd:N", "fd:N,M", a device path, or "none"; options after commas
    bool fromEnvironment = false;  // GH_COMn named it (else it is the default)
    uint16_t base = 0;
    int irq = 0;
};
// COM1-COM4 with the variables applied. getenv is the lookup (tests pass their own).
std::vector<LineSetting> configuredLines(const std::function<const char*(const char*)>& getenv);
// The endpoint a line setting names; null for "none" or a setting that is not understood (said on
// stderr).
std::shared_ptr<LineEndpoint> makeEndpoint(Machine& machine, const std::string& line);

// The door's own word on the line behind COM n (1-4), from its drop file: "fd:N" (an inherited
// descriptor), with options such as ",telnet". Used only when the environment (GH_COMn) names no
// line for that port; takes effect at the port's first access. False when the environment's
// setting wins (so the door can say so). A port with no configured host line (a test's in-memory
// line) keeps the line it has.
bool assignComLine(Machine& machine, int comNumber, const std::string& line);
// True when the sysop's environment (GH_COMn) names the line of COM n: the door's word on it is
// then not asked for.
bool sysopNamesComLine(Machine& machine, int comNumber);
// A line option ("telnet", "negotiated", "utf8") the door asks for on COM n, added to whatever
// line backs it.
void addComLineOption(Machine& machine, int comNumber, const std::string& option);
// COM n's configured line (standard input/output, descriptors or a device) reaches the same host
// device as descriptor fd. False for a port with no configured host line.
bool comLineSharesDevice(Machine& machine, int comNumber, int fd);
// COM n's configured line is a caller the host handed over
// (ConfiguredLine::carriesHandedOverCaller).
bool comLineHandedOver(Machine& machine, int comNumber);

}  // namespace pc
