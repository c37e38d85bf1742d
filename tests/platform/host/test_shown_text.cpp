// Outside text in messages: control bytes shown, long texts cut in the middle.
#include <gtest/gtest.h>

#include "platform/host/shown_text.h"

namespace {

TEST(ShownText, ControlBytesAreShownAndLongTextsKeepTheirEnds) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"File not found: murder1.leg", "File not found: murder1.leg"},
        {"\x1b]0;owned\x07\x1b[2J.cfg", "^[]0;owned^G^[[2J.cfg"},
        {std::string("a\0b\r\n\x7f", 6), "a^@b^M^J^?"},
        {"\x9b"
         "31m \x82t\xe9",
         "\\x9b31m \\x82t\xe9"},  // C1 bytes; CP437 letters above stay
    };
    for (const Case& c : cases) EXPECT_EQ(pc::shownText(c.text), c.shown);

    const std::string huge = "Configuration file ( " + std::string(100000, 'n') + " ) not found!";
    const std::string shown = pc::shownText(huge);
    EXPECT_LE(shown.size(), pc::kShownTextLimit);
    EXPECT_EQ(shown.rfind("Configuration file ( nnn", 0), 0u);
    EXPECT_NE(shown.find("n ... n"), std::string::npos);
    EXPECT_TRUE(shown.ends_with("nnn ) not found!")) << shown;
}

}  // namespace
