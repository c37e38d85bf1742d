#pragma once
// The local window's small ANSI interpreter: the character routine a window uses after WinAnsiOn.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/windowcore.h"

namespace lk::win {

bool AnsiStore(LocalWindow& w, uint8_t ch);

// A whole control sequence (ESC [ parameters final) at the start of the text, read in one go with
// the effect AnsiStore gives it byte by byte: for a window interpreting ANSI between sequences.
// Returns the bytes it took, 0 when the text starts with no such sequence, with a control
// character before the final byte (that acts within the sequence) or with a sequence not yet
// ended; then the text goes through byte by byte. `shown` is set when the final byte was stored
// as a character (the caller then advances the column).
size_t AnsiSequence(LocalWindow& w, std::string_view text, bool& shown);

}  // namespace lk::win
