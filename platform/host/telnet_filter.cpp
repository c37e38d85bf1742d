#include "platform/host/telnet_filter.h"

namespace pc {

namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTimingMark = 6, kWindowSize = 31;
// A subnegotiation longer than any a client sends (window size is 9 bytes, terminal type some
// 40): past this it is taken as a broken one and the bytes count as the caller's again.
constexpr std::size_t kLongestSub = 1024;

// What the door does at the client's request: echo (the door echoes what it reads), no go-ahead,
// 8-bit data.
bool weMay(uint8_t option) {
    return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}

// What the client may do: no go-ahead, 8-bit data, tell its window size.
bool theyMay(uint8_t option) {
    return option == kSuppressGoAhead || option == kBinary || option == kWindowSize;
}

void say(std::string& toHost, uint8_t verb, uint8_t option) {
    toHost += char(kIac);
    toHost += char(verb);
    toHost += char(option);
}

}  // namespace

std::string TelnetFilter::greeting() {
    // A host that hands over a fresh connection may not have set character mode: the door offers
    // to echo and to drop go-ahead, and asks the client to drop it too. A client already in these
    // modes takes them as confirmations. The door acts so from now on; a client's refusal turns
    // the option off again without a word, as the answer it is.
    std::string toHost;
    if (!offerModes_) return toHost;
    for (Side* side : {&we_[kEcho], &we_[kSuppressGoAhead], &they_[kSuppressGoAhead]})
        side->on = side->asked = true;
    say(toHost, kWill, kEcho);
    say(toHost, kWill, kSuppressGoAhead);
    say(toHost, kDo, kSuppressGoAhead);
    return toHost;
}

void TelnetFilter::negotiate(uint8_t verb, uint8_t option, std::string& toHost) {
    ++negotiations_;
    const bool ours = verb == kDo || verb == kDont;
    const bool wantOn = verb == kDo || verb == kWill;
    Side& side = ours ? we_[option] : they_[option];
    const bool allowed = ours ? weMay(option) : theyMay(option);
    const uint8_t yes = ours ? kWill : kDo, no = ours ? kWont : kDont;
    if (side.asked) {
        side.asked = false;
        side.on = wantOn && allowed;
        return;
    }
    if (!wantOn) {
        // Off is always agreed to; said only when it was on.
        if (side.on) side.on = false, say(toHost, no, option);
        return;
    }
    if (side.on) return;
    if (!allowed) {
        // A refusal is said once, but for the timing mark: with it a client asks whether what it
        // sent before has been dealt with, and waits for the answer each time.
        if (side.refused && !(ours && option == kTimingMark)) return;
        side.refused = true;
        say(toHost, no, option);
        return;
    }
    if (side.turnsOn >= kMostTurnsOn) return;  // switched on and off too often: left off
    ++side.turnsOn;
    side.on = true;
    say(toHost, yes, option);
}

void TelnetFilter::fromHost(uint8_t byte, std::string& toDoor, std::string& toHost) {
    switch (state_) {
        case State::AfterCr:
            state_ = State::Data;
            if (byte == 0 || byte == '\n') return;  // CR NUL, CR LF: the one Enter
            [[fallthrough]];
        case State::Data:
            if (byte == kIac) {
                state_ = State::Command;
            } else {
                toDoor += char(byte);
                if (byte == '\r') state_ = State::AfterCr;
            }
            return;
        case State::Command:
            state_ = State::Data;
            if (byte == kIac) {
                toDoor += char(kIac);
            } else if (byte >= kWill && byte <= kDont) {
                verb_ = byte;
                state_ = State::Option;
            } else if (byte == kSb) {
                subLength_ = 0;
                state_ = State::Sub;
            }  // NOP, GA, AYT, break, ...: nothing for the door
            return;
        case State::Option:
            state_ = State::Data;
            negotiate(verb_, byte, toHost);
            return;
        case State::Sub:
            if (byte == kIac)
                state_ = State::SubCommand;
            else if (++subLength_ > kLongestSub)
                state_ = State::Data;
            return;
        case State::SubCommand:
            // IAC SE ends it; IAC IAC is an FFh inside it; anything else is a broken one, ended.
            state_ = byte == kIac ? State::Sub : State::Data;
            if (byte != kIac && byte != kSe) fromHost(byte, toDoor, toHost);
            return;
    }
}

void TelnetFilter::fromDoor(uint8_t byte, std::string& toHost) {
    toHost += char(byte);
    if (byte == kIac) toHost += char(kIac);
}

}  // namespace pc
