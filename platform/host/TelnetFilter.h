#pragma once
// Telnet on a raw connection the host hands over: the door sees the caller's bytes without the
// protocol, and its own bytes reach the caller as telnet carries them. Received commands and
// subnegotiations are removed wherever the reads split them; IAC IAC is one FFh; CR NUL and CR LF
// are the one CR the caller typed. Option requests are answered so the client stays in character
// mode: the door echoes and suppresses go-ahead, 8-bit binary is welcome, the window size is
// taken (and ignored); every other option is refused. Every FFh the door sends is doubled.
#include <array>
#include <cstdint>
#include <string>

#include "platform/host/LineFilter.h"

namespace pc {

class TelnetFilter final : public ByteFilter {
  public:
    void fromHost(uint8_t byte, std::string& toDoor, std::string& toHost) override;
    void fromDoor(uint8_t byte, std::string& toHost) override;
    std::string greeting() override;
    std::string name() const override { return "telnet"; }

  private:
    enum class State { Data, AfterCr, Command, Option, Sub, SubCommand };
    void negotiate(uint8_t verb, uint8_t option, std::string& toHost);

    State state_ = State::Data;
    uint8_t verb_ = 0;
    std::size_t subLength_ = 0;
    std::array<bool, 256> we_{};    // options the door does (WILL sent, or DO answered)
    std::array<bool, 256> they_{};  // options the client does
};

}  // namespace pc
