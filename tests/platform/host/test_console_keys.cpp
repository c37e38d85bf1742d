// Terminal key bytes to BIOS keys, as xterm, tmux, rxvt and the Linux console send them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/console_keys.h"

namespace {

using pc::KeyDecoder;
using Keys = std::vector<uint16_t>;

struct Case {
    const char* bytes;
    Keys keys;
};

TEST(ConsoleKeys, SequencesToBiosKeys) {
    const Case cases[] = {
        // F1-F4: xterm SS3, the Linux console, rxvt/old xterm.
        {"\x1bOP", {0x3B00}},
        {"\x1bOQ", {0x3C00}},
        {"\x1bOR", {0x3D00}},
        {"\x1bOS", {0x3E00}},
        {"\x1b[[A", {0x3B00}},
        {"\x1b[[E", {0x3F00}},
        {"\x1b[11~", {0x3B00}},
        {"\x1b[14~", {0x3E00}},
        // F5-F10.
        {"\x1b[15~", {0x3F00}},
        {"\x1b[17~", {0x4000}},
        {"\x1b[18~", {0x4100}},
        {"\x1b[19~", {0x4200}},
        {"\x1b[20~", {0x4300}},
        {"\x1b[21~", {0x4400}},
        // Shift, Ctrl and Alt function keys are keys of their own; other keys keep their code.
        {"\x1b[1;2P", {0x5400}},
        {"\x1b[21;5~", {0x6700}},
        {"\x1b[21;3~", {0x7100}},
        {"\x1b[15;2~", {0x5800}},
        {"\x1b[1;5A", {0x4800}},
        {"\x1b[3;5~", {0x5300}},
        // Arrows, normal and application mode.
        {"\x1b[A", {0x4800}},
        {"\x1b[B", {0x5000}},
        {"\x1b[C", {0x4D00}},
        {"\x1b[D", {0x4B00}},
        {"\x1bOA", {0x4800}},
        {"\x1bOD", {0x4B00}},
        // Home/End/Ins/Del/PgUp/PgDn in their several forms.
        {"\x1b[H", {0x4700}},
        {"\x1b[1~", {0x4700}},
        {"\x1b[7~", {0x4700}},
        {"\x1bOH", {0x4700}},
        {"\x1b[F", {0x4F00}},
        {"\x1b[4~", {0x4F00}},
        {"\x1b[8~", {0x4F00}},
        {"\x1b[2~", {0x5200}},
        {"\x1b[3~", {0x5300}},
        {"\x1b[5~", {0x4900}},
        {"\x1b[6~", {0x5100}},
        // Alt-letters: ESC + letter in either case, and the meta bit.
        {"\x1bx", {0x2D00}},
        {"\x1bX", {0x2D00}},
        {"\x1bn", {0x3100}},
        {"\x1b"
         "a",
         {0x1E00}},
        {"\x1bz", {0x2C00}},
        {"\xf8", {0x2D00}},
        {"\xee", {0x3100}},
        {"\x1b"
         "1",
         {0x7800}},
        // Plain keys.
        {"\r", {0x1C0D}},
        {"\x7f", {0x0E08}},
        {"\x08", {0x0E08}},
        {"\t", {0x0F09}},
        {"a", {0x1E61}},
        {"A", {0x1E41}},
        {" ", {0x3920}},
        {"1", {0x0231}},
        {"\x03", {0x2E03}},
        // ESC ESC: the first one is the Escape key.
        {"\x1b\x1b[A", {0x011B, 0x4800}},
        // UTF-8 for a PC character comes as that character.
        {"\xc3\xa9", {0x0082}},
        {"\xc2\xbd", {0x00AB}},
        // Unknown sequences vanish whole.
        {"\x1b[99~x", {0x2D78}},
        {"\x1b[200~", {}},
        // Several keys at once.
        {"ab\x1bOP\r", {0x1E61, 0x3062, 0x3B00, 0x1C0D}},
    };
    for (const Case& c : cases) {
        KeyDecoder d;
        Keys got = d.feed(c.bytes, 0);
        const Keys late = d.expire(1000);
        got.insert(got.end(), late.begin(), late.end());
        EXPECT_EQ(got, c.keys) << "bytes: " << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(ConsoleKeys, EscapeAloneAfterTheWait) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b", 1000).empty());
    EXPECT_TRUE(d.waiting());
    EXPECT_EQ(d.deadlineMs(), 1000 + KeyDecoder::kEscapeWaitMs);
    EXPECT_TRUE(d.expire(1000 + KeyDecoder::kEscapeWaitMs - 1).empty());
    EXPECT_EQ(d.expire(1000 + KeyDecoder::kEscapeWaitMs), Keys{0x011B});
    EXPECT_FALSE(d.waiting());
}

TEST(ConsoleKeys, SequenceSplitAcrossReads) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b", 0).empty());
    EXPECT_TRUE(d.feed("[2", 10).empty());
    EXPECT_EQ(d.feed("1~", 20), Keys{0x4400});
    EXPECT_TRUE(d.feed("\xc3", 30).empty());  // half a UTF-8 character waits too
    EXPECT_EQ(d.feed("\xa9", 31), Keys{0x0082});
}

TEST(ConsoleKeys, LineFeedIsEnterOnlyFromAPipe) {
    KeyDecoder pipe(true);
    EXPECT_EQ(pipe.feed("y\n", 0), (Keys{0x1579, 0x1C0D}));
    KeyDecoder terminal;
    EXPECT_EQ(terminal.feed("\n", 0), Keys{0x240A});
}

}  // namespace
