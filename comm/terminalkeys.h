#pragma once
// The caller's keys as a terminal sends them. A key with no character (an arrow, a function key,
// Home, Insert, ...) comes as a sequence: ESC [ parameters final (ESC [ A, ESC [ 15 ~,
// ESC [ 1 ; 5 C), ESC O and one letter (ESC O S), or on a Linux console ESC [ [ and a letter.
// Such a sequence is one key that is not text: it is swallowed whole, never typed. An ESC that no
// sequence follows is the Esc key itself; the reader holds it until the next byte shows which,
// or until the caller of this class decides none is coming.
#include <string>

namespace lk {

class TerminalKeys {
  public:
    // One byte from the caller; gives back the typed characters it completes, in order: none
    // (inside a sequence, or an ESC held), the byte, or a held ESC and the byte.
    std::string take(char byte);
    // Whether an ESC or a sequence begun waits for the bytes that follow it.
    bool waiting() const { return state_ != State::Text; }
    // Nothing more came in time: a held ESC is given back as the Esc key; a sequence cut off
    // midway is dropped, and the next byte is text again.
    std::string release();

  private:
    enum class State { Text, Esc, CsiStart, Csi, Ss3, LinuxFn };
    State state_ = State::Text;
    int length_ = 0;  // bytes of the sequence so far
};

}  // namespace lk
