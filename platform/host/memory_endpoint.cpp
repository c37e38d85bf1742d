// The in-memory line: a test plays the caller (feeds bytes, reads what was sent) and the modem
// (CTS, DSR, RI, DCD), and can make the host slow to take output.
#include <algorithm>

#include "platform/host/line_endpoint.h"
#include "platform/pc/clock.h"

namespace pc {

MemoryEndpoint::MemoryEndpoint() = default;

// Fills the queue receive() reads; feedWire() fills the separate one receiveUnbuffered() reads.
void MemoryEndpoint::feed(std::string_view bytes) {
    buffered_.insert(buffered_.end(), bytes.begin(), bytes.end());
}

void MemoryEndpoint::feedWire(std::string_view bytes) {
    wire_.insert(wire_.end(), bytes.begin(), bytes.end());
}

// The swap empties sent_, so a byte is handed out once.
std::string MemoryEndpoint::takeSent() {
    std::string out;
    out.swap(sent_);
    return out;
}

// transmit() takes one from this room for each byte and refuses at zero until the limit is
// changed. Letting the clock go keeps a rate set earlier from applying as well.
void MemoryEndpoint::setHostRoom(std::size_t bytes) {
    limited_ = true;
    room_ = bytes;
    rateClock_.reset();
}

// Credit starts at zero, so time must pass on the clock before a byte is taken. The clock is read
// before the move, which leaves the parameter empty.
void MemoryEndpoint::setHostRate(std::size_t bytesPerSecond, std::shared_ptr<Clock> clock) {
    limited_ = false;
    rate_ = bytesPerSecond;
    rateCredit_ = 0;
    rateSince_ = clock->nowMs();
    rateClock_ = std::move(clock);
}

void MemoryEndpoint::unlimitedHostRoom() {
    limited_ = false;
    rateClock_.reset();
}

bool MemoryEndpoint::attach() {
    if (failAttach_) return false;
    attached_ = true;
    return true;
}

bool MemoryEndpoint::receive(uint8_t& byte) {
    if (buffered_.empty()) return false;
    byte = buffered_.front();
    buffered_.pop_front();
    return true;
}

bool MemoryEndpoint::receiveUnbuffered(uint8_t& byte) {
    if (wire_.empty()) return false;
    byte = wire_.front();
    wire_.pop_front();
    return true;
}

bool MemoryEndpoint::transmit(uint8_t byte) {
    if (limited_) {
        if (room_ == 0) return false;
        --room_;
    }
    if (rateClock_) {
        const int64_t now = rateClock_->nowMs();
        const int64_t most = int64_t(rate_) * 1000;  // a second's worth
        // Credit is in thousandths of a byte. At 960 bytes a second, 1 ms earns 960 and the byte
        // is refused; the next ms makes it 1920, one byte goes and 920 stays. The cap limits the
        // burst after a long idle time to 960 bytes.
        rateCredit_ = std::min(most, rateCredit_ + (now - rateSince_) * int64_t(rate_));
        rateSince_ = now;
        if (rateCredit_ < 1000) return false;
        rateCredit_ -= 1000;
    }
    sent_.push_back(static_cast<char>(byte));
    return true;
}

void MemoryEndpoint::setModemOutputs(bool dtr, bool rts) {
    dtr_ = dtr;
    rts_ = rts;
}

// Each call counts, even one that sets the same format again.
void MemoryEndpoint::setLineFormat(const LineFormat& format) {
    format_ = format;
    ++formatChanges_;
}

void MemoryEndpoint::addPollFds(std::vector<struct pollfd>& fds) {
    if (pendingInput() > 0) ready_.addTo(fds);
}

}  // namespace pc
