#include "comm/terminalkeys.h"

namespace lk {

namespace {
constexpr char kEsc = 27;
// Longer than any key a terminal sends: a run past it is not a key, and what comes after it is
// typed text again.
constexpr int kLongestSequence = 16;

bool isFinalByte(unsigned char b) {
    return b >= 0x40 && b <= 0x7E;
}
// Parameter bytes (digits, ';', '?', ...) and intermediate bytes (blank to '/').
bool isInsideByte(unsigned char b) {
    return b >= 0x20 && b <= 0x3F;
}
}  // namespace

std::string TerminalKeys::take(char byte) {
    const auto b = static_cast<unsigned char>(byte);
    switch (state_) {
        case State::Text:
            if (byte != kEsc) return std::string(1, byte);
            state_ = State::Esc;
            length_ = 1;
            return "";
        case State::Esc:
            ++length_;
            if (byte == '[') {
                state_ = State::CsiStart;
                return "";
            }
            if (byte == 'O') {
                state_ = State::Ss3;
                return "";
            }
            // The ESC was the Esc key; the byte stands on its own (another ESC is held anew).
            state_ = State::Text;
            return std::string(1, kEsc) + take(byte);
        case State::CsiStart:
            if (byte == '[') {
                state_ = State::LinuxFn;
                return "";
            }
            state_ = State::Csi;
            [[fallthrough]];
        case State::Csi:
            if (isFinalByte(b)) {
                state_ = State::Text;
                return "";
            }
            if (isInsideByte(b) && ++length_ <= kLongestSequence) return "";
            break;
        case State::Ss3:
        case State::LinuxFn:
            if (isFinalByte(b)) {
                state_ = State::Text;
                return "";
            }
            break;
    }
    // A byte no sequence has (a control character such as CR, or text): the sequence ends short
    // and the byte is the caller's, so Enter is never lost to a broken sequence.
    state_ = State::Text;
    return take(byte);
}

std::string TerminalKeys::release() {
    const bool esc = state_ == State::Esc;
    state_ = State::Text;
    return esc ? std::string(1, kEsc) : std::string();
}

}  // namespace lk
