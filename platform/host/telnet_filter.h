#pragma once
// Telnet on a raw connection the host hands over: the door sees the caller's bytes without the
// protocol, and its own bytes reach the caller as telnet carries them. Received commands and
// subnegotiations are removed wherever the reads split them; IAC IAC is one FFh; CR NUL and CR LF
// are the one CR the caller typed. Option requests are answered so the client stays in character
// mode: the door echoes and suppresses go-ahead, 8-bit binary is welcome, the window size is
// taken (and ignored); every other option is refused. Every FFh the door sends is doubled.
//
// Only a change of an option's state is answered, and the answer to the door's own request is not
// answered again, so two ends never loop. A client cannot make the door talk without end either:
// an option it switches on again and again stays off after a few turns, a refusal is said once
// (the timing mark, a client's question, is answered each time), and a client that negotiates far
// more than any does in a call is taken as gone.
#include <array>
#include <cstdint>
#include <string>

#include "platform/host/line_filter.h"

namespace pc {

class TelnetFilter final : public ByteFilter {
  public:
    // Times one option may be switched on at the client's request in a call.
    static constexpr uint8_t kMostTurnsOn = 8;
    // Negotiation commands (DO, DONT, WILL, WONT) a caller may send in a call. A client's whole
    // negotiation is some tens of them, at the start and when its user switches modes; this
    // allows one a second for almost three hours (a keep-alive by timing mark), while a flood
    // reaches it within 30 KB of input.
    static constexpr std::size_t kMostNegotiations = 10000;

    // offerModes: the door greets a raw connection nobody negotiated with its own offers; a host
    // that negotiated with its caller already gets answers only.
    explicit TelnetFilter(bool offerModes = true) : offerModes_(offerModes) {}
    void fromHost(uint8_t byte, std::string& toDoor, std::string& toHost) override;
    void fromDoor(uint8_t byte, std::string& toHost) override;
    std::string greeting() override;
    bool callerGone() const override { return negotiations_ > kMostNegotiations; }
    std::string name() const override { return "telnet"; }

  private:
    enum class State { Data, AfterCr, Command, Option, Sub, SubCommand };
    // One side of one option: what the door does, or what the client does.
    struct Side {
        bool on = false;
        bool asked = false;    // the door asked for it: the client's reply is the answer
        bool refused = false;  // asked for and refused once
        uint8_t turnsOn = 0;   // switched on at the client's request
    };
    void negotiate(uint8_t verb, uint8_t option, std::string& toHost);

    bool offerModes_;
    State state_ = State::Data;
    uint8_t verb_ = 0;
    std::size_t subLength_ = 0;
    std::size_t negotiations_ = 0;
    std::array<Side, 256> we_{};    // options the door does (WILL, DO answered)
    std::array<Side, 256> they_{};  // options the client does
};

}  // namespace pc
