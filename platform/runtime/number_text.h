#pragma once
// Numbers as text, the way the door writes and reads them.
//   numberText: "21", "-1", ".5", "1234568" (7 significant digits for a float, 16 for a double).
//               Beyond that the exponent form an old BASIC interpreter prints: the significant
//               digits with the point after the first, then "E" (a float) or "D" (a double), the
//               exponent's sign and at least two digits: 1E8 as a float is "1E+08", 1.5E-7 is
//               "1.5E-07", 1E17 as a double is "1D+17". A value is written without exponent when
//               its fixed form needs no more digits than the precision allows (leading zeros
//               after the point count): 12345678 as a float is "1.234568E+07", .0001 is ".0001".
//               NaN is written as 0 and an infinity as the largest finite value.
//   numberLine: a blank for zero or positive or "-" for negative, the digits, one blank, CR LF:
//               21 -> " 21 \r\n", -1 -> "-1 \r\n".
//   numberFromText: the longest leading number (sign, digits, point, E or D exponent), blanks,
//               tabs, CR and LF skipped wherever they stand before or inside it; "&H" and "&O"
//               (or "&" alone) prefixes for hex and octal, taken unsigned; no number gives 0. A
//               value too large for a double gives the largest finite one, with its sign.
//   roundToInt32 / roundToInt16: a number used as an index, a count or a driver argument, rounded
//               to the nearest whole number (halves to even, as BASIC's CINT) and held to the
//               type's range; NaN gives 0.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

std::string numberText(float value);
std::string numberText(double value);
std::string numberLine(float value);
std::string numberLine(double value);
double numberFromText(std::string_view text);

int32_t roundToInt32(double value);
int16_t roundToInt16(double value);

}  // namespace pc
