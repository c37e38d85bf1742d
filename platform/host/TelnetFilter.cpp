#include "platform/host/TelnetFilter.h"

namespace pc {

namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kWindowSize = 31;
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
    // modes takes them as confirmations.
    std::string toHost;
    we_[kEcho] = we_[kSuppressGoAhead] = they_[kSuppressGoAhead] = true;
    say(toHost, kWill, kEcho);
    say(toHost, kWill, kSuppressGoAhead);
    say(toHost, kDo, kSuppressGoAhead);
    return toHost;
}

void TelnetFilter::negotiate(uint8_t verb, uint8_t option, std::string& toHost) {
    // A request for the state an option is in already is not answered, so two ends never loop.
    switch (verb) {
        case kDo:
            if (!weMay(option))
                say(toHost, kWont, option);
            else if (!we_[option])
                we_[option] = true, say(toHost, kWill, option);
            break;
        case kDont:
            if (we_[option]) we_[option] = false, say(toHost, kWont, option);
            break;
        case kWill:
            if (!theyMay(option))
                say(toHost, kDont, option);
            else if (!they_[option])
                they_[option] = true, say(toHost, kDo, option);
            break;
        case kWont:
            if (they_[option]) they_[option] = false, say(toHost, kDont, option);
            break;
    }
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
