#pragma once
// The PC character set as Unicode: every one of the 256 codes has its glyph, the control codes
// included (01h is a smiling face, 1Bh a left arrow), so text-buffer bytes can be shown on a
// UTF-8 terminal without any of them acting as a control character.
#include <cstdint>
#include <string>

namespace pc::cp437 {

char32_t toUnicode(uint8_t code);
// The UTF-8 bytes of a code's glyph.
const std::string& utf8(uint8_t code);
// The code whose glyph is this character; -1 when the PC character set has none.
int fromUnicode(char32_t ch);

}  // namespace pc::cp437
