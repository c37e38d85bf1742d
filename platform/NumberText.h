#pragma once
// Numbers as text, the way the door writes and reads them.
//   numberText: "21", "-1", ".5", "1234568" (7 significant digits for a float, 16 for a double,
//               exponent form beyond: "1E+08", "1.5E-07").
//   numberLine: a blank for zero or positive or "-" for negative, the digits, one blank, CR LF:
//               21 -> " 21 \r\n", -1 -> "-1 \r\n".
//   numberFromText: the longest leading number (sign, digits, point, E or D exponent), blanks,
//               tabs, CR and LF skipped wherever they stand before or inside it; "&H" and "&O"
//               prefixes for hex and octal; no number gives 0.
#include <string>
#include <string_view>

namespace pc {

std::string numberText(float value);
std::string numberText(double value);
std::string numberLine(float value);
std::string numberLine(double value);
double numberFromText(std::string_view text);

}  // namespace pc
