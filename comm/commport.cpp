#include "comm/commport.h"

#include <algorithm>
#include <cmath>

#include "comm/serial.h"
#include "door/doorstate.h"
#include "door/hostmessages.h"
#include "door/shutdown.h"
#include "door/startup.h"
#include "output/localwindow.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/pc.h"

namespace lk {

namespace {

constexpr double kSecondsPerDay = 86400;
// A text longer than the ring goes out in pieces; each waits for at least this much room.
constexpr size_t kSmallestPiece = 1024;

bool isLocal() {
    return door().portSpeed == 1;
}

// Driver arguments are 16-bit integers rounded from DoorState's numbers.
int16_t toInt16(double value) {
    double r = std::nearbyint(value);
    return static_cast<int16_t>(std::clamp(r, -32768.0, 32767.0));
}

int16_t portNumber() {
    return toInt16(door().commPort);
}

// The driver's rate code: the speed itself, or the speed in hundreds, negated, above 32767.
int16_t rateCodeFor(int32_t speed) {
    switch (speed) {
        case 38400:
            return -384;
        case 57600:
            return -576;
        case 115200:
            return -1152;
        default:
            return static_cast<int16_t>(static_cast<uint16_t>(speed & 0xFFFF));
    }
}

double optionNumber(const std::string& option, size_t prefixLength) {
    if (option.size() <= prefixLength) return 0;
    return std::nearbyint(pc::numberFromText(std::string_view(option).substr(prefixLength)));
}

[[noreturn]] void openingFailed(const std::string& message) {
    LocalWrite(message, 1);
    copyToHostLog(message);
    abortStart();
}

void watchCarrier() {
    if (carrierPresent() == 0) carrierLost();
}

// Whole seconds since midnight, running on past 86400 when the reading is below start.
double secondsSince(double start) {
    double now = std::floor(pc::timer());
    if (now < start) now += kSecondsPerDay;
    return now - start;
}

// The stalled-line rule: the line makes progress while the driver hands bytes to THR or its ring
// shrinks, which is whenever the host takes bytes (a full host holds THR busy). A line with no
// progress for kStalledLineSeconds, the carrier still up, has no caller reading it.
class StallWatch {
  public:
    explicit StallWatch(int16_t port) : port_(port), start_(std::floor(pc::timer())) {}

    // The ring's fill now; `stalled` is set once the line has made no progress for too long.
    int queued(bool& stalled) {
        int16_t sent = 0, queued = 0;
        comTxStatus(port_, sent, queued);
        if (sent > 0 || queued < lastQueued_) {
            start_ = std::floor(pc::timer());
        }
        lastQueued_ = queued;
        stalled = secondsSince(start_) >= kStalledLineSeconds;
        return std::max<int>(queued, 0);
    }

  private:
    int16_t port_;
    double start_;
    int lastQueued_ = kTransmitRing + 1;
};

// Waits until at least `need` bytes fit the transmit ring; returns the room there is then. A
// stalled line counts as a lost carrier.
size_t waitForRoom(int16_t port, size_t need) {
    int16_t sent = 0, queued = 0;
    comTxStatus(port, sent, queued);
    const int roomNow = kTransmitRing - std::max<int>(queued, 0);
    if (roomNow >= static_cast<int>(need)) return static_cast<size_t>(roomNow);  // no wait
    StallWatch watch(port);
    for (;;) {
        bool stalled = false;
        const int room = kTransmitRing - watch.queued(stalled);
        if (room >= static_cast<int>(need)) return static_cast<size_t>(room);
        watchCarrier();
        if (stalled) carrierLost();
        pc::idle();
    }
}

}  // namespace

void flushRemote() {
    if (isLocal()) return;
    const int16_t port = portNumber();
    StallWatch watch(port);
    for (;;) {
        bool stalled = false;
        int16_t empty = 0;
        const int queued = watch.queued(stalled);
        comTxEmpty(port, empty);
        if ((queued == 0 && empty != 0) || carrierPresent() == 0 || stalled) return;
        pc::idle();
    }
}

void openCommPort(const std::string& irqOption, const std::string& addrOption) {
    DoorState& d = door();
    const int16_t port = portNumber();
    const double irq = optionNumber(irqOption, 4);       // after "IRQ="
    const double address = optionNumber(addrOption, 5);  // after "ADDR="

    if (irq != 0 && address != 0) {
        const bool fits = irq >= -32768 && irq <= 32767 && address >= -32768 && address <= 65535;
        StatusCode status = -1;
        if (fits)
            status = comSetPortAddress(port, static_cast<uint16_t>(static_cast<int32_t>(address)),
                                       static_cast<int16_t>(irq));
        if (status != 0) openingFailed("Not able to set new IRQ and Address");
    }

    if (d.lockedSpeed != 0) d.portSpeed = d.lockedSpeed;

    const bool sevenEven = d.dataBits == 7;
    const int16_t parity = sevenEven ? 2 : 0;
    const int16_t dataBits = sevenEven ? 7 : 8;
    StatusCode status = comOpen(port, rateCodeFor(d.portSpeed), parity, 1, dataBits);
    comSetCtsFlow(port, 1);
    if (status != 0) {
        SetLocalColor(12, 0);
        openingFailed("Error " + std::to_string(status) + " opening comm port");
    }
}

float carrierPresent() {
    if (isLocal()) return 1;
    ModemBits bits;
    comModemBits(portNumber(), bits);
    return bits.dcd != 0 ? 1 : 0;
}

void carrierLost() {
    SetLocalColor(12, 0);
    LocalWrite("", 1);
    LocalWrite("Carrier Dropped...", 1);
    copyToHostLog("Carrier Dropped...");
    door().portSpeed = 1;
    closeDoor();
}

float remoteBytesWaiting() {
    if (isLocal()) return 0;
    watchCarrier();
    int16_t waiting = 0;
    comRxCount(portNumber(), waiting);
    return waiting;
}

void readRemoteChar(std::string& key) {
    if (isLocal()) return;
    watchCarrier();
    int16_t waiting = 0;
    comRxCount(portNumber(), waiting);
    if (waiting > 0) comReceive(portNumber(), 1, key);
}

void sendRemote(const std::string& text) {
    if (isLocal()) return;
    watchCarrier();
    const int16_t port = portNumber();
    const size_t whole = static_cast<size_t>(kTransmitRing);
    if (text.size() <= whole) {
        waitForRoom(port, text.size());
        comSend(port, text);
        return;
    }
    // Longer than the ring could ever hold: in order, in pieces that fit.
    for (size_t done = 0; done < text.size();) {
        size_t left = text.size() - done;
        size_t room = waitForRoom(port, std::min(left, kSmallestPiece));
        size_t piece = std::min(left, room);
        comSend(port, text.substr(done, piece));
        done += piece;
    }
}

void waitSeconds(float seconds) {
    const double start = std::floor(pc::timer());
    const double n = std::nearbyint(seconds);
    for (;;) {
        if (!isLocal()) watchCarrier();
        // A run the host is ending waits for nobody.
        if (secondsSince(start) >= n || pc::endRequested()) return;
        pc::idle();
    }
}

}  // namespace lk
