// Host descriptors as a UART's line. Nothing here blocks while the door runs, and nothing changes
// the flags of a descriptor the door inherited: sockets are asked per call not to block, pipes and
// terminals are opened anew non-blocking; received bytes wait in a buffer until the UART takes
// them, and output waits in a buffer the host drains. The end of the connection (EOF, a hang-up,
// a broken pipe) drops the carrier.
#include "platform/host/host_endpoint.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/host/console.h"
#include "platform/host/host_log.h"
#include "platform/host/shown_text.h"
#include "platform/pc/machine.h"

namespace pc {

namespace {

// A power of two: the output buffer is a ring indexed by free-running counts.
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kBufferMask = kBufferSize - 1;
// Host calls are spaced out: the UART is serviced at every port access.
constexpr auto kPumpInterval = std::chrono::microseconds(100);
constexpr auto kModemInterval = std::chrono::milliseconds(10);
// Output goes to the host in batches: when this much waits, or this long after the last time (and
// at once whenever the machine is about to sleep).
constexpr std::size_t kFlushBatch = 16 * 1024;
// The most one send hands a Unix-domain socket. Its kernel frees send space only when the reader
// has taken a whole queued send (up to some 32 KB), so a caller reading 240 bytes a second behind
// big sends would see no room for minutes; small sends free room as the caller reads.
constexpr std::size_t kUnixSendMax = 2 * 1024;
constexpr auto kFlushInterval = std::chrono::milliseconds(1);
// At the end of the run the caller's last bytes drain for as long as the host keeps taking them; a
// host that takes nothing for this long has no one reading (the door's own rule for a stalled
// line).
constexpr auto kDrainIdle = std::chrono::seconds(60);
// How long after the host took the last byte the door stays for a host that relays the line (a
// pty, a pipe, a Unix socket) to read it: such a host may stop relaying the moment the door exits
// and drop what it had not read. A pty holds some 20 KB the door cannot see into; a relay reading
// it a byte at a time took 1.3 ms a KB on a quiet machine (10 KB in 19 ms), and up to 12 ms a KB
// with every core busy (10 KB in 137 ms, 16 KB in 165 ms at worst; bench/pty_relay.cpp): this
// bound is over twice a full pty at that pace.
// A pipe or a socket shows what it holds, so the wait ends once the host has read it all.
constexpr auto kHostReadBound = std::chrono::milliseconds(500);
constexpr int kHostReadPollMs = 5;

struct Rate {
    uint32_t bps;
    speed_t code;
};
constexpr Rate kRates[] = {{50, B50},        {75, B75},       {110, B110},     {134, B134},
                           {150, B150},      {200, B200},     {300, B300},     {600, B600},
                           {1200, B1200},    {1800, B1800},   {2400, B2400},   {4800, B4800},
                           {9600, B9600},    {19200, B19200}, {38400, B38400}, {57600, B57600},
                           {115200, B115200}};

// The host's speed closest to the rate the divisor gives (2000 and 14400 bit/s have none).
speed_t nearestSpeed(uint32_t bps) {
    const Rate* best = &kRates[0];
    double bestRatio = 1e9;
    for (const Rate& r : kRates) {
        const double ratio = r.bps > bps ? double(r.bps) / bps : double(bps) / r.bps;
        if (ratio < bestRatio) {
            bestRatio = ratio;
            best = &r;
        }
    }
    return best->code;
}

bool wouldBlock(int e) {
    return e == EAGAIN || e == EWOULDBLOCK || e == EINTR;
}

}  // namespace

HostEndpoint::HostEndpoint(Kind kind, Machine* machine, int inFd, int outFd, std::string path,
                           DeviceOptions options)
    : kind_(kind),
      machine_(machine),
      inFd_(inFd),
      outFd_(outFd),
      path_(std::move(path)),
      options_(options) {}

std::shared_ptr<HostEndpoint> HostEndpoint::standardIo(Machine& machine) {
    return std::shared_ptr<HostEndpoint>(
        new HostEndpoint(Kind::StandardIo, &machine, STDIN_FILENO, STDOUT_FILENO, {}, {}));
}

std::shared_ptr<HostEndpoint> HostEndpoint::descriptors(int inFd, int outFd) {
    return std::shared_ptr<HostEndpoint>(
        new HostEndpoint(Kind::Descriptors, nullptr, inFd, outFd, {}, {}));
}

std::shared_ptr<HostEndpoint> HostEndpoint::device(std::string path, DeviceOptions options) {
    return std::shared_ptr<HostEndpoint>(
        new HostEndpoint(Kind::Device, nullptr, -1, -1, std::move(path), options));
}

HostEndpoint::~HostEndpoint() {
    detach();
}

std::string HostEndpoint::name() const {
    switch (kind_) {
        case Kind::StandardIo:
            return "standard input/output";
        case Kind::Descriptors:
            return inFd_ == outFd_
                       ? "descriptor " + std::to_string(inFd_)
                       : "descriptors " + std::to_string(inFd_) + "," + std::to_string(outFd_);
        case Kind::Device:
            break;
    }
    return path_;
}

void HostEndpoint::failed(const std::string& what, int error) const {
    // The name holds the sysop's path from the environment: shown as every message shows text.
    const std::string said =
        "serial line " + shownText(name()) + ": " + what + ": " + std::strerror(error);
    std::fprintf(stderr, "%s\n", said.c_str());
    hostlog::write(hostlog::Level::Warning, said);
}

bool HostEndpoint::prepare(int fd, Found& found) {
    found.fd = fd;
    found.flags = fcntl(fd, F_GETFL);
    if (found.flags < 0) {
        failed("not open", errno);
        return false;
    }
    struct stat st {};
    const bool known = fstat(fd, &st) == 0;
    found.socket = known && S_ISSOCK(st.st_mode);
    found.fifo = known && S_ISFIFO(st.st_mode);
    // Unix98 pty slaves (/dev/pts/N) have majors 136 to 143; the old BSD ones (/dev/ttyp0) 3.
    const unsigned devMajor = known && S_ISCHR(st.st_mode) ? major(st.st_rdev) : 0;
    found.pty = (devMajor >= 136 && devMajor <= 143) || devMajor == 3;
    if (found.socket) {
        struct sockaddr_storage address {};
        socklen_t size = sizeof address;
        found.unixDomain =
            getsockname(fd, reinterpret_cast<struct sockaddr*>(&address), &size) == 0 &&
            address.ss_family == AF_UNIX;
    }
    found.terminal = isatty(fd) && tcgetattr(fd, &found.settings) == 0;
    found.io = fd;
    // The flags of a descriptor the door inherited belong to the open file the BBS shares with
    // it (a door killed with kill -9 must leave the BBS's tty or pipe as it was): they are never
    // changed. A socket is asked per call not to block; a pipe, FIFO or terminal is opened anew,
    // non-blocking, as a file of the door's own; a regular file never blocks. Where that cannot
    // be done the line reads and writes only what poll says is possible.
    if (!found.socket && !(found.flags & O_NONBLOCK) && !(known && S_ISREG(st.st_mode))) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const int io =
            open(self.c_str(), (found.flags & O_ACCMODE) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (io >= 0)
            found.io = io;
        else
            found.pollFirst = true;
    }
    if (found.terminal) {
        struct termios raw = callerModes(found.settings, kind_ != Kind::Device);
        if (kind_ == Kind::Device) raw.c_cflag |= CLOCAL | CREAD;
        tcsetattr(fd, TCSANOW, &raw);
    }
    return true;
}

struct termios HostEndpoint::callerModes(const struct termios& found, bool keepFormat) {
    // A caller's line carries bytes, not keystrokes for a line editor: no echo, no signals, no
    // translation. A line whose speed is the BBS's keeps the character size, parity and stop bits
    // the BBS set (a 7E1 caller's Enter must still be read); a device of the door's own takes the
    // format the door programs.
    struct termios raw = found;
    cfmakeraw(&raw);
    constexpr tcflag_t kFormat = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
    if (keepFormat) raw.c_cflag = (raw.c_cflag & ~kFormat) | (found.c_cflag & kFormat);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void HostEndpoint::restore(Found& found) {
    if (found.fd < 0) return;
    if (found.terminal) {
        // As found, but the last close must not drop DTR: the BBS keeps the caller after the door.
        struct termios back = found.settings;
        back.c_cflag &= ~HUPCL;
        tcsetattr(found.fd, TCSANOW, &back);
    }
    if (found.io != found.fd && found.io >= 0) close(found.io);
    found.io = found.fd;
}

bool HostEndpoint::attach() {
    if (attached_) return true;
    if (kind_ == Kind::Device) {
        const int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            failed("cannot open", errno);
            return false;
        }
        inFd_ = outFd_ = fd;
    }
    in_ = Found{};
    out_ = Found{};
    // A console on the caller's terminal lets go of it (and gives its modes back) before the line
    // sets the terminal's modes for the caller.
    Machine* machine = machine_ ? machine_ : machineInstalled() ? &pc::machine() : nullptr;
    if (machine) {
        machine->console().yieldDevice(inFd_);
        machine->console().yieldDevice(outFd_);
    }
    if (!prepare(inFd_, in_) || (outFd_ != inFd_ && !prepare(outFd_, out_))) {
        restore(in_);
        if (kind_ == Kind::Device) close(inFd_);
        return false;
    }
    // A write to a caller who has gone must come back as EPIPE, not end the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);

    int bits = 0;
    hasModemLines_ = in_.terminal && ioctl(inFd_, TIOCMGET, &bits) == 0;
    modemBits_ = bits;
    attached_ = true;
    // The kernel holds its own queue to CTS as the driver holds the ring (until the UART sees
    // the driver send with CTS low).
    setCtsHold(true);
    inBuf_.assign(kBufferSize, 0);
    outBuf_.assign(kBufferSize, 0);
    inHead_ = inTail_ = outRing_.head = outRing_.tail = 0;
    outRing_.data = outBuf_.data();
    outRing_.mask = kBufferMask;
    lastTaken_ = std::chrono::steady_clock::now();
    connected_ = true;
    outputsKnown_ = false;
    return true;
}

void HostEndpoint::detach() {
    if (!attached_) return;
    attached_ = false;
    outRing_.data = nullptr;
    // The caller's last lines (the goodbye) go out before the line is given back, at whatever speed
    // the caller reads.
    // The host's idle time counts from its last progress during the run, so a caller who stopped
    // reading before the end (the door's own wait gave up on it) is not waited for again.
    while (connected_ && outRing_.tail > outRing_.head) {
        if (flushHost()) break;
        if (std::chrono::steady_clock::now() - lastTaken_ >= kDrainIdle) break;
        struct pollfd p {
            writer().io, POLLOUT, 0
        };
        poll(&p, 1, 50);
    }
    waitForHostToRead();
    if (outFd_ != inFd_) restore(out_);
    restore(in_);
    if (kind_ == Kind::Device) {
        close(inFd_);
        inFd_ = outFd_ = -1;
    }
}

// The door's last bytes are with the host, but a host that relays the line may not have read them
// yet. While the carrier is up the door gives it until kHostReadBound after the last byte went
// out: on a pipe or a Unix socket until it has read them all, on a pty (whose queue shows
// nothing on this side) all that time. A hung-up line is not waited for.
void HostEndpoint::waitForHostToRead() {
    const Found& w = writer();
    const bool relayed = w.pty || w.fifo || w.unixDomain;
    if (!connected_ || !relayed || lastWritten_ == std::chrono::steady_clock::time_point{}) return;
    const auto until = lastWritten_ + kHostReadBound;
    for (;;) {
        int unread = 0;
        if (w.fifo && ioctl(w.fd, FIONREAD, &unread) == 0 && unread == 0) return;
        if (w.unixDomain && ioctl(w.fd, SIOCOUTQ, &unread) == 0 && unread == 0) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        // Asked for nothing, poll still says when the far side has gone.
        struct pollfd p {
            w.io, 0, 0
        };
        if (poll(&p, 1, int(std::min<long>(left.count(), kHostReadPollMs))) > 0 &&
            (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return;
    }
}

void HostEndpoint::loseCarrier() {
    connected_ = false;
    outRing_.data = nullptr;  // the bytes go nowhere now, as transmit() says
    outRing_.head = outRing_.tail = 0;
}

void HostEndpoint::readHost() {
    if (!connected_ || inHead_ < inTail_) return;
    inHead_ = inTail_ = 0;
    short seen = POLLIN;
    if (in_.pollFirst || in_.terminal) {
        struct pollfd p {
            in_.io, POLLIN, 0
        };
        if (poll(&p, 1, 0) <= 0) return;
        seen = p.revents;
        if (!(seen & POLLIN)) {
            if (seen & (POLLHUP | POLLERR | POLLNVAL)) loseCarrier();
            return;
        }
    }
    const ssize_t n = in_.socket ? recv(in_.io, inBuf_.data(), inBuf_.size(), MSG_DONTWAIT)
                                 : read(in_.io, inBuf_.data(), inBuf_.size());
    if (n > 0) {
        inTail_ = std::size_t(n);
    } else if (n == 0 && in_.terminal && !(seen & POLLHUP)) {
        // A terminal that reads nothing (someone else set it to return at once) has no byte yet;
        // only a hung-up one is the end.
    } else if (n == 0 || !wouldBlock(errno)) {
        // EOF, or EIO from a pty whose far side has closed, or a reset connection.
        loseCarrier();
    }
}

// True when everything queued has gone to the host. The ring's waiting bytes go in one call, in
// two pieces when they wrap (to a Unix-domain socket, in calls of at most kUnixSendMax).
bool HostEndpoint::flushHost() {
    while (connected_ && outRing_.head < outRing_.tail) {
        const std::size_t at = outRing_.head & kBufferMask;
        const Found& w = writer();
        std::size_t len = outRing_.tail - outRing_.head;
        if (w.unixDomain) len = std::min(len, kUnixSendMax);
        const std::size_t first = std::min(len, kBufferSize - at);
        struct iovec pieces[2] = {{outBuf_.data() + at, first}, {outBuf_.data(), len - first}};
        struct msghdr msg {};
        msg.msg_iov = pieces;
        msg.msg_iovlen = len > first ? 2 : 1;
        if (w.pollFirst) {
            // A descriptor that may block takes what poll says it has room for: a pipe has room
            // for PIPE_BUF bytes when it polls writable.
            struct pollfd p {
                w.io, POLLOUT, 0
            };
            if (poll(&p, 1, 0) <= 0) return false;
            if (!(p.revents & POLLOUT)) {
                loseCarrier();
                break;
            }
            pieces[0].iov_len = std::min<std::size_t>(first, PIPE_BUF);
            msg.msg_iovlen = 1;
        }
        const ssize_t n = w.socket ? sendmsg(w.io, &msg, MSG_DONTWAIT | MSG_NOSIGNAL)
                                   : writev(w.io, pieces, int(msg.msg_iovlen));
        if (n > 0) {
            outRing_.head += std::size_t(n);
            lastTaken_ = lastWritten_ = std::chrono::steady_clock::now();
        } else if (n < 0 && wouldBlock(errno)) {
            return false;
        } else {
            loseCarrier();  // EPIPE: the caller has gone
        }
    }
    outRing_.head = outRing_.tail = 0;
    return true;
}

void HostEndpoint::readModemLines() {
    int bits = 0;
    if (ioctl(inFd_, TIOCMGET, &bits) == 0) modemBits_ = bits;
}

void HostEndpoint::pump() {
    if (!attached_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextPump_) return;
    nextPump_ = now + kPumpInterval;
    if (outRing_.tail == outRing_.head) lastTaken_ = now;  // nothing waits: the host is not behind
    if (outRing_.tail - outRing_.head >= kFlushBatch || now >= nextFlush_) {
        nextFlush_ = now + kFlushInterval;
        flushHost();
    }
    readHost();
    if (hasModemLines_ && now >= nextModemRead_) {
        nextModemRead_ = now + kModemInterval;
        readModemLines();
    }
}

bool HostEndpoint::receive(uint8_t& byte) {
    if (inHead_ >= inTail_) return false;
    byte = inBuf_[inHead_++];
    return true;
}

bool HostEndpoint::transmit(uint8_t byte) {
    if (!attached_ || !connected_) return true;  // no carrier: the bytes go nowhere, as on a modem
    // Every byte the host has taken is room again at once, so a slow caller's line moves THR (and
    // the driver's ring behind it) as fast as the caller reads.
    return outRing_.put(byte);
}

ModemInputs HostEndpoint::modemInputs() const {
    ModemInputs in;
    if (hasModemLines_) {
        in.cts = options_.ignoreCts || (modemBits_ & TIOCM_CTS);
        in.dsr = modemBits_ & TIOCM_DSR;
        in.ri = modemBits_ & TIOCM_RNG;
        in.dcd = connected_ && (options_.ignoreCarrier || (modemBits_ & TIOCM_CAR));
    } else {
        in.dcd = connected_;
    }
    return in;
}

void HostEndpoint::setModemOutputs(bool dtr, bool rts) {
    if (!attached_ || !hasModemLines_) return;
    if (outputsKnown_ && dtr == dtr_ && rts == rts_) return;
    outputsKnown_ = true;
    dtr_ = dtr;
    rts_ = rts;
    int up = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int down = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    if (up) ioctl(inFd_, TIOCMBIS, &up);
    if (down) ioctl(inFd_, TIOCMBIC, &down);
}

void HostEndpoint::setLineFormat(const LineFormat& format) {
    // Standard input/output belongs to the BBS, which set its speed; only a device of our own is
    // programmed.
    if (!attached_ || kind_ != Kind::Device || !in_.terminal) return;
    struct termios t {};
    if (tcgetattr(inFd_, &t) != 0) return;
    if (format.bitsPerSecond) {
        cfsetispeed(&t, nearestSpeed(format.bitsPerSecond));
        cfsetospeed(&t, nearestSpeed(format.bitsPerSecond));
    }
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[std::clamp(format.dataBits, 5, 8) - 5];
    if (format.stopBits == 2) t.c_cflag |= CSTOPB;
    switch (format.parity) {
        case Parity::None:
            break;
        case Parity::Odd:
            t.c_cflag |= PARENB | PARODD;
            break;
        case Parity::Even:
            t.c_cflag |= PARENB;
            break;
        case Parity::Mark:
            t.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case Parity::Space:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
    tcsetattr(inFd_, TCSANOW, &t);
    if (format.breakOn != breakOn_) {
        breakOn_ = format.breakOn;
        ioctl(inFd_, breakOn_ ? TIOCSBRK : TIOCCBRK);
    }
}

void HostEndpoint::setCtsHold(bool hold) {
    // Between the driver and the caller there are the line's buffer and the kernel's queue, which
    // the driver's own check cannot reach: the kernel holds them while CTS is low as long as the
    // driver holds its ring. When the driver sends regardless (its CTS flow off, as for the
    // goodbye), the kernel must not hold them back either, or they are held and then discarded.
    if (!attached_ || kind_ != Kind::Device || !hasModemLines_ || options_.ignoreCts) return;
    struct termios t {};
    if (tcgetattr(inFd_, &t) != 0 || bool(t.c_cflag & CRTSCTS) == hold) return;
    if (hold)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~CRTSCTS;
    tcsetattr(inFd_, TCSANOW, &t);
}

void HostEndpoint::addPollFds(std::vector<struct pollfd>& fds) {
    if (!attached_) return;
    // The machine is about to sleep: what the door sent goes to the caller now, and the next
    // service after the sleep looks at the host at once.
    flushHost();
    nextPump_ = nextFlush_ = {};
    if (inHead_ < inTail_)
        ready_.addTo(fds);
    else if (connected_)
        fds.push_back({in_.io, POLLIN, 0});
    if (connected_ && outRing_.head < outRing_.tail) fds.push_back({writer().io, POLLOUT, 0});
}

}  // namespace pc
