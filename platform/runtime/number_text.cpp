/*
 * Turns numbers into the text an old BASIC prints, and reads such text back. The float and double
 * overloads share one formatter and differ only in the precision, exponent letter and largest
 * value they pass it; the line form wraps its result. Reading copies the characters that count
 * into a string without blanks, then leaves decimal conversion to strtod. The rounding functions
 * stand apart and hold a number to an integer type's range.
 */
#include "platform/runtime/number_text.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pc {

namespace {

// Formats |value| != 0 with `precision` significant digits the way the BASIC interpreter prints
// it; the exponent letter marks the kind (E single, D double).
std::string formatMagnitude(double magnitude, int precision, char exponentLetter) {
    char buf[64];
    // snprintf rounds before the layout is chosen, so a carry is already in the exponent:
    // 99.999999 at precision 7 gives 1.000000e+02 and prints as 100.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, magnitude);
    // buf: d.ddddde+XX
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());
    const int before = exponent + 1;  // digits in front of the point

    if (before > 0 && before <= precision) {
        if (n <= before) return digits + std::string(before - n, '0');
        return digits.substr(0, before) + "." + digits.substr(before);
    }
    // Zeros after the point count against the precision: 1E-7 has one digit and six zeros, seven
    // in all, and stays .0000001, while 1.5E-7 needs eight and goes on to the exponent form.
    if (before <= 0 && n - before <= precision) return "." + std::string(-before, '0') + digits;

    std::string out(1, digits[0]);
    if (n > 1) out += "." + digits.substr(1);
    out += exponentLetter;
    out += exponent < 0 ? '-' : '+';
    std::string e = std::to_string(std::abs(exponent));
    if (e.size() < 2) e.insert(0, "0");
    return out + e;
}

std::string format(double value, int precision, char exponentLetter, double largest) {
    // The test for zero also catches negative zero, so "-0" is not printed.
    if (std::isnan(value) || value == 0) return "0";
    // Done before formatting, because "inf" holds no digits to lay out.
    if (std::isinf(value)) value = value < 0 ? -largest : largest;
    std::string text = formatMagnitude(std::fabs(value), precision, exponentLetter);
    return value < 0 ? "-" + text : text;
}

std::string asLine(const std::string& text) {
    return (text[0] == '-' ? text : " " + text) + " \r\n";
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

double clampFinite(double v) {
    if (std::isinf(v)) return v < 0 ? -DBL_MAX : DBL_MAX;
    return v;
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Higher than either base, so a character that is no digit ends the number.
    return 99;
}

}  // namespace

std::string numberText(float value) {
    return format(value, 7, 'E', FLT_MAX);
}
std::string numberText(double value) {
    return format(value, 16, 'D', DBL_MAX);
}
std::string numberLine(float value) {
    return asLine(numberText(value));
}
std::string numberLine(double value) {
    return asLine(numberText(value));
}

double numberFromText(std::string_view t) {
    size_t i = 0;
    const size_t n = t.size();
    auto skip = [&] {
        while (i < n && isSpace(t[i])) ++i;
    };
    skip();

    if (i < n && t[i] == '&') {
        ++i;
        skip();
        int base = 8;
        if (i < n && (t[i] == 'H' || t[i] == 'h')) {
            base = 16;
            ++i;
        } else if (i < n && (t[i] == 'O' || t[i] == 'o')) {
            ++i;
        }
        double v = 0;
        for (;;) {
            skip();
            if (i >= n || digitValue(t[i]) >= base) break;
            // Summed as a double, so &HFFFF is 65535 and not -1, and a very long run grows to
            // infinity, which the clamp brings back.
            v = v * base + digitValue(t[i++]);
        }
        return clampFinite(v);
    }

    std::string clean;
    if (i < n && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') clean += '-';
        ++i;
    }
    bool anyDigit = false, point = false;
    for (;;) {
        skip();
        if (i >= n) break;
        char c = t[i];
        if (c >= '0' && c <= '9') {
            clean += c;
            anyDigit = true;
        } else if (c == '.' && !point) {
            clean += c;
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (!anyDigit) return 0;

    skip();
    if (i < n && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        // Scans ahead with its own index: the exponent is added only if a digit follows the
        // letter, so "12E" reads as 12. D is rewritten as e, which strtod understands.
        size_t j = i + 1;
        auto skipJ = [&] {
            while (j < n && isSpace(t[j])) ++j;
        };
        skipJ();
        bool negative = false;
        if (j < n && (t[j] == '+' || t[j] == '-')) negative = t[j++] == '-';
        long exponent = 0;
        bool expDigit = false;
        for (;;) {
            skipJ();
            if (j >= n || t[j] < '0' || t[j] > '9') break;
            // Stops growing at six digits, far beyond a double's range, so the long cannot
            // overflow.
            if (exponent < 100000) exponent = exponent * 10 + (t[j] - '0');
            expDigit = true;
            ++j;
        }
        if (expDigit) clean += "e" + std::string(negative ? "-" : "") + std::to_string(exponent);
    }
    return clampFinite(std::strtod(clean.c_str(), nullptr));
}

int32_t roundToInt32(double value) {
    if (std::isnan(value)) return 0;
    double r = std::nearbyint(value);
    // The range is tested before the cast, since casting a double outside it is undefined;
    // infinities end here too.
    if (r <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (r >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

int16_t roundToInt16(double value) {
    int32_t r = roundToInt32(value);
    if (r < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    if (r > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(r);
}

}  // namespace pc
