#pragma once
// The local window's small ANSI interpreter: the character routine a window uses after WinAnsiOn.
#include <cstdint>

#include "output/windowcore.h"

namespace lk::win {

bool AnsiStore(LocalWindow& w, uint8_t ch);

}  // namespace lk::win
