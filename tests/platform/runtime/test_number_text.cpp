// Number lines and number text as the game's files hold them, and numbers read from text.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "platform/runtime/number_text.h"

namespace {

// Checks numbers turned into text by numberLine and numberText, text turned back by
// numberFromText, and doubles brought into integer range by the roundToInt calls. numberLine puts
// a blank or a minus in front and a blank and CR LF behind; numberText leaves the blanks and line
// end out. Comparisons are exact, since a changed blank or digit changes the bytes in a file.
struct FloatCase {
    float value;
    const char* line;
};

// Floats keep seven significant digits: 1234567.8 rounds to 1234568, while 12345678 needs eight
// and becomes 1.234568E+07. Negative zero loses its sign.
TEST(NumberLine, FloatsAsTheGameWritesThem) {
    const FloatCase cases[] = {
        {21.0f, " 21 \r\n"},
        {-1.0f, "-1 \r\n"},
        {0.0f, " 0 \r\n"},
        {-0.0f, " 0 \r\n"},
        {99.0f, " 99 \r\n"},
        {0.5f, " .5 \r\n"},
        {-0.25f, "-.25 \r\n"},
        {1234567.8f, " 1234568 \r\n"},
        {1234567.0f, " 1234567 \r\n"},
        {12345678.0f, " 1.234568E+07 \r\n"},
        {1e8f, " 1E+08 \r\n"},
        {10000000.0f, " 1E+07 \r\n"},
        {1.5e-7f, " 1.5E-07 \r\n"},
        {0.0001f, " .0001 \r\n"},
        {1.5f, " 1.5 \r\n"},
        {-32768.0f, "-32768 \r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::numberLine(c.value), c.line) << c.value;
}

// Doubles mark the exponent with D, not E. The 17 digits of 12345678901234567 are rounded to 16,
// ending in 457.
TEST(NumberLine, DoublesKeepSixteenDigits) {
    EXPECT_EQ(pc::numberLine(1234567890123456.0), " 1234567890123456 \r\n");
    EXPECT_EQ(pc::numberLine(0.1), " .1 \r\n");
    EXPECT_EQ(pc::numberLine(-86399.0), "-86399 \r\n");
    EXPECT_EQ(pc::numberText(1e17), "1D+17");
    EXPECT_EQ(pc::numberText(12345678901234567.0), "1.234567890123457D+16");
    EXPECT_EQ(pc::numberText(2.5e-300), "2.5D-300");
}

TEST(NumberLine, BytesOfOneAndTwoDigitValues) {
    // A one-digit value is 5 bytes and a two-digit one 6, whichever sign it has.
    EXPECT_EQ(pc::numberLine(7.0f), std::string("\x20\x37\x20\x0D\x0A"));
    EXPECT_EQ(pc::numberLine(-7.0f).size(), 5u);
    EXPECT_EQ(pc::numberLine(-21.0f).size(), 6u);
    EXPECT_EQ(pc::numberLine(21.0f), std::string("\x20\x32\x31\x20\x0D\x0A"));
    EXPECT_EQ(pc::numberLine(0.5f), std::string("\x20\x2E\x35\x20\x0D\x0A"));
}

// NaN is written as 0 and an infinity as the largest finite value of its own type, so the text is
// always a number.
TEST(NumberText, NoBlanksAndOddValues) {
    EXPECT_EQ(pc::numberText(21.0f), "21");
    EXPECT_EQ(pc::numberText(-1.0f), "-1");
    EXPECT_EQ(pc::numberText(std::nanf("")), "0");
    EXPECT_EQ(pc::numberText(INFINITY), "3.402823E+38");
    EXPECT_EQ(pc::numberText(-HUGE_VAL), "-1.797693134862316D+308");
}

struct TextCase {
    const char* text;
    double value;
};

// Blanks between digits are skipped, so "1 9 2 0 0 BAUD" is 19200, and an unfinished exponent is
// ignored. A bare & means octal: &17 is 1 * 8 + 7 = 15. Text without a number gives 0.
TEST(NumberFromText, TakesTheLongestLeadingNumber) {
    const TextCase cases[] = {
        {"1 0", 10},
        {"&H2E8", 744},
        {"-1.5E2", -150},
        {"  12abc", 12},
        {"", 0},
        {"&O17", 15},
        {"&17", 15},
        {"&h3e8", 1000},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {"\t5\r\n", 5},
        {"1,000", 1},
        {"- 5", -5},
        {"+7", 7},
        {"1.2.3", 1.2},
        {"2D3", 2000},
        {"2e", 2},
        {"2E+", 2},
        {"1 9 2 0 0 BAUD", 19200},
        {".5", 0.5},
        {"3 . 2 5", 3.25},
        {"1e-2", 0.01},
        {"&HFFFF", 65535},
        {"19200,N,8", 19200},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(pc::numberFromText(c.text), c.value) << c.text;
}

TEST(NumberFromText, HugeValuesStayFinite) {
    EXPECT_EQ(pc::numberFromText("1E999"), DBL_MAX);
    // This exponent does not fit in 32 bits, so it must not wrap round while its digits are
    // gathered.
    EXPECT_EQ(pc::numberFromText("-1E99999999999"), -DBL_MAX);
    EXPECT_EQ(pc::numberFromText("1E-99999"), 0.0);
    EXPECT_EQ(pc::numberFromText(std::string(400, '9')), DBL_MAX);
}

// A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Clamping matters because
// casting an out-of-range double to an integer is undefined in C++.
TEST(RoundToInt, NearestWithHalvesToEvenAndClamped) {
    EXPECT_EQ(pc::roundToInt32(2.5), 2);
    EXPECT_EQ(pc::roundToInt32(3.5), 4);
    EXPECT_EQ(pc::roundToInt32(-1.6), -2);
    EXPECT_EQ(pc::roundToInt32(1e20), INT32_MAX);
    EXPECT_EQ(pc::roundToInt32(-1e20), INT32_MIN);
    EXPECT_EQ(pc::roundToInt32(std::nan("")), 0);
    EXPECT_EQ(pc::roundToInt16(40000.0), INT16_MAX);
    EXPECT_EQ(pc::roundToInt16(-1.0), -1);
}

}  // namespace
