#include "platform/host/line_filter.h"

#include <poll.h>

#include <cstdio>

namespace pc {

FilteredEndpoint::FilteredEndpoint(std::shared_ptr<LineEndpoint> inner,
                                   std::unique_ptr<ByteFilter> filter)
    : inner_(std::move(inner)), filter_(std::move(filter)) {}

std::string FilteredEndpoint::name() const {
    return inner_->name() + " (" + filter_->name() + ")";
}

bool FilteredEndpoint::attach() {
    if (!inner_->attach()) return false;
    toHost_ = filter_->greeting();
    toHostHead_ = 0;
    toDoor_.clear();
    dropped_ = false;
    drainToHost();
    return true;
}

void FilteredEndpoint::dropCaller(const char* why) {
    std::fprintf(stderr, "serial line %s: %s: taken as gone\n", name().c_str(), why);
    dropped_ = true;
    inner_->hangUp();
    // Nothing more is said to a caller who is gone; what was kept for it is let go.
    std::string().swap(toHost_);
    toHostHead_ = 0;
    std::deque<uint8_t>().swap(toDoor_);
}

void FilteredEndpoint::detach() {
    // What the door sent last (the goodbye) reaches the inner line before it is given back; the
    // inner line then has its own time to drain it to the host.
    for (int tries = 0; tries < 200 && !drainToHost(); ++tries) {
        std::vector<struct pollfd> fds;
        inner_->addPollFds(fds);
        ::poll(fds.data(), fds.size(), 10);
        inner_->pump();
    }
    inner_->detach();
}

ModemInputs FilteredEndpoint::modemInputs() const {
    ModemInputs in = inner_->modemInputs();
    if (dropped_) in.dcd = false;
    return in;
}

bool FilteredEndpoint::drainToHost() {
    while (toHostHead_ < toHost_.size()) {
        if (!inner_->transmit(uint8_t(toHost_[toHostHead_]))) return false;
        ++toHostHead_;
    }
    toHost_.clear();
    toHostHead_ = 0;
    return true;
}

void FilteredEndpoint::pump() {
    inner_->pump();
    drainToHost();
}

bool FilteredEndpoint::receive(uint8_t& byte) {
    while (toDoor_.empty()) {
        uint8_t raw = 0;
        if (dropped_ || !inner_->receive(raw)) return false;
        scratch_.clear();
        const std::size_t before = toHost_.size();
        filter_->fromHost(raw, scratch_, toHost_);
        toDoor_.insert(toDoor_.end(), scratch_.begin(), scratch_.end());
        if (toHost_.size() != before && !drainToHost() && toHost_.size() - toHostHead_ > kMostOwed)
            dropCaller("the caller reads none of the answers it asks for");
        else if (filter_->callerGone())
            dropCaller("the caller's telnet negotiation does not end");
    }
    byte = toDoor_.front();
    toDoor_.pop_front();
    return true;
}

bool FilteredEndpoint::transmit(uint8_t byte) {
    if (dropped_) return true;  // no carrier: the bytes go nowhere, as on a modem
    if (!drainToHost()) return false;
    filter_->fromDoor(byte, toHost_);
    drainToHost();
    return true;
}

void FilteredEndpoint::addPollFds(std::vector<struct pollfd>& fds) {
    drainToHost();
    inner_->addPollFds(fds);
    // Bytes already decoded for the door: wake at once, as the inner line does for its own.
    if (!toDoor_.empty()) ready_.addTo(fds);
}

}  // namespace pc
