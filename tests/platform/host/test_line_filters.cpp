// What a line speaks on top of bytes: telnet and UTF-8 callers, the filters that keep both out of
// the door's sight, and the settings that choose them (GH_COMn options, the door's own word).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "platform/host/configured_line.h"
#include "platform/host/cp437.h"
#include "platform/host/line_filter.h"
#include "platform/host/line_spec.h"
#include "platform/host/telnet_filter.h"
#include "platform/host/utf8_filter.h"
#include "platform/pc/machine.h"
#include "platform/pc/uart8250.h"

namespace {

using namespace std::string_literals;

// The caller's bytes through a filter in the given pieces (as the reads split them).
struct Fed {
    std::string toDoor, toHost;
};
Fed feed(pc::ByteFilter& f, std::initializer_list<std::string> pieces) {
    Fed out;
    for (const std::string& piece : pieces)
        for (char c : piece) f.fromHost(uint8_t(c), out.toDoor, out.toHost);
    return out;
}

std::string send(pc::ByteFilter& f, const std::string& bytes) {
    std::string out;
    for (char c : bytes) f.fromDoor(uint8_t(c), out);
    return out;
}

const std::string IAC = "\xFF", WILL = "\xFB", WONT = "\xFC", DO = "\xFD", DONT = "\xFE",
                  SB = "\xFA", SE = "\xF0";

TEST(LineSpecText, SettingsReadAndWriteBack) {
    struct Case {
        const char* text;
        const char* written;  // null: not a setting
    };
    const Case cases[] = {{"stdio", "stdio"},
                          {"stdio,utf8", "stdio,utf8"},
                          {"fd:3,telnet", "fd:3,telnet"},
                          {"fd:3,4", "fd:3,4"},
                          {"fd:3,4,utf8,telnet", "fd:3,4,telnet,utf8"},
                          {"/dev/ttyS1,nocts,local,utf8", "/dev/ttyS1,local,nocts,utf8"},
                          {"none", "none"},
                          {"none,telnet", nullptr},
                          {"fd:3,local", nullptr},  // only a device has wires to leave out
                          {"fd:3,", nullptr},
                          {"stdio,TELNET", nullptr},
                          {"fd:70000", nullptr}};
    for (const Case& c : cases) {
        const auto lineSpec = pc::parseLineSpec(c.text);
        if (!c.written) {
            EXPECT_FALSE(lineSpec) << c.text;
            continue;
        }
        ASSERT_TRUE(lineSpec) << c.text;
        EXPECT_EQ(pc::formatLineSpec(*lineSpec), c.written);
        EXPECT_EQ(pc::parseLineSpec(pc::formatLineSpec(*lineSpec)), lineSpec) << c.text;
    }
}

TEST(Telnet, CommandsAndSubnegotiationsLeaveTheStreamWhereverTheyAreSplit) {
    // Window size offered and told (with an FFh inside, doubled), a NOP, IAC IAC, then the
    // answer to a prompt ended CR NUL and one ended CR LF; split at every place in turn.
    const std::string wire = "a" + IAC + WILL + "\x1F" + IAC + SB + "\x1F\x00\x50"s + IAC + IAC +
                             "\x00\x18"s + IAC + SE + "b" + IAC + "\xF1" + IAC + IAC + "c\r\0"s +
                             "Y\r\n" + "\rz";
    const std::string door =
        "ab\xFF"
        "c\rY\r\rz";
    for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
        pc::TelnetFilter t;
        const Fed got = feed(t, {wire.substr(0, cut), wire.substr(cut)});
        ASSERT_EQ(got.toDoor, door) << "split at " << cut;
        EXPECT_EQ(got.toHost, IAC + DO + "\x1F") << "window size is welcome";
    }
}

TEST(Telnet, RequestsAreAnsweredOnceAndWhatIsNotSupportedIsRefused) {
    pc::TelnetFilter t;
    const std::string hello = t.greeting();
    EXPECT_EQ(hello, IAC + WILL + "\x01" + IAC + WILL + "\x03" + IAC + DO + "\x03")
        << "the door echoes and wants no go-ahead: character mode";
    struct Case {
        std::string from, answer;
    };
    const Case cases[] = {
        {IAC + DO + "\x01", ""},                     // echo: on already, not answered again
        {IAC + WILL + "\x03", ""},                   // no go-ahead: on already
        {IAC + DO + "\x00"s, IAC + WILL + "\x00"s},  // binary out
        {IAC + WILL + "\x00"s, IAC + DO + "\x00"s},  // binary in
        {IAC + WILL + "\x00"s, ""},
        {IAC + WILL + "\x22", IAC + DONT + "\x22"},  // linemode: refused, so character mode stays
        {IAC + WILL + "\x18", IAC + DONT + "\x18"},  // terminal type: not asked for
        {IAC + DO + "\x05", IAC + WONT + "\x05"},    // status
        {IAC + DONT + "\x01", IAC + WONT + "\x01"},  // the client echoes itself: the door stops
        {IAC + DONT + "\x01", ""},
        {IAC + WONT + "\x03", IAC + DONT + "\x03"},
        {IAC + WONT + "\x22", ""},  // off already
    };
    for (const Case& c : cases) {
        const Fed got = feed(t, {c.from});
        EXPECT_EQ(got.toHost, c.answer) << int(uint8_t(c.from[2]));
        EXPECT_EQ(got.toDoor, "");
    }
}

// Each case on a fresh call, after the door's own offers: only a change of state is answered,
// so a client that keeps asking, or asks against each answer, cannot keep the door talking.
TEST(Telnet, OnlyChangesOfStateAreAnsweredAndOnlyAFewOfThem) {
    const auto times = [](int n, const std::string& s) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string echo = "\x01", status = "\x05", mark = "\x06", ttype = "\x18";
    struct Case {
        const char* what;
        std::string from, answer;
    };
    const Case cases[] = {
        {"the client agrees to the door's offers: nothing more to say",
         IAC + DO + echo + IAC + WILL + "\x03" + IAC + DO + "\x03" + IAC + DO + echo, ""},
        {"the client declines the echo offered: taken as its answer", IAC + DONT + echo, ""},
        {"declined, then asked for after all", IAC + DONT + echo + IAC + DO + echo,
         IAC + WILL + echo},
        {"an option refused is refused once", times(5, IAC + DO + status), IAC + WONT + status},
        {"an option of the client's refused once", times(5, IAC + WILL + ttype),
         IAC + DONT + ttype},
        {"the timing mark is answered each time: the client waits for it",
         times(3, IAC + DO + mark), times(3, IAC + WONT + mark)},
        {"off already", IAC + DONT + "\x00"s + IAC + WONT + ttype, ""},
        {"a client that switches the echo off and on without end is followed eight times",
         times(100, IAC + DONT + echo + IAC + DO + echo),
         times(8, IAC + WILL + echo + IAC + WONT + echo)},
        {"and one that asks against each answer the same",
         times(100, IAC + WILL + "\x00"s + IAC + WONT + "\x00"s),
         times(8, IAC + DO + "\x00"s + IAC + DONT + "\x00"s)},
    };
    for (const Case& c : cases) {
        pc::TelnetFilter t;
        t.greeting();
        const Fed got = feed(t, {c.from});
        EXPECT_EQ(got.toHost, c.answer) << c.what;
        EXPECT_EQ(got.toDoor, "") << c.what;
        EXPECT_FALSE(t.callerGone()) << c.what;
    }
}

TEST(Telnet, ACallerThatNeverStopsNegotiatingIsTakenAsGone) {
    pc::TelnetFilter t;
    std::string flood;
    for (std::size_t i = 0; i < pc::TelnetFilter::kMostNegotiations / 2; ++i)
        flood += IAC + DO + "\x01" + IAC + DONT + "\x01";
    Fed got = feed(t, {flood});
    EXPECT_FALSE(t.callerGone()) << "as many as a long call may hold";
    EXPECT_LE(got.toHost.size(), 2u * 3 * pc::TelnetFilter::kMostTurnsOn);
    feed(t, {IAC + WILL + "\x00"s});
    EXPECT_TRUE(t.callerGone());
    // Other commands are no negotiation: a client's keep-alives do not count.
    pc::TelnetFilter quiet;
    for (int i = 0; i < 20000; ++i) feed(quiet, {IAC + "\xF1" + IAC + SB + "\x1F" + IAC + SE});
    EXPECT_FALSE(quiet.callerGone());
}

TEST(Telnet, EveryFFhTheDoorSendsIsDoubledAndNothingElseChanges) {
    pc::TelnetFilter t;
    EXPECT_EQ(send(t, "a\xFF\r\n\x1b[0m\xFF\xFE"), "a\xFF\xFF\r\n\x1b[0m\xFF\xFF\xFE");
}

TEST(Telnet, ABrokenSubnegotiationGivesTheStreamBack) {
    pc::TelnetFilter t;
    EXPECT_EQ(feed(t, {IAC + SB + "\x18" + IAC + "x" + "yz"}).toDoor, "xyz");
    pc::TelnetFilter endless;
    EXPECT_EQ(feed(endless, {IAC + SB + std::string(2000, 'q') + "Y"}).toDoor.back(), 'Y');
}

TEST(Utf8Caller, CP437GoesOutAsItsCharactersAndControlsPassAsTheyAre) {
    pc::Utf8Filter u;
    EXPECT_EQ(send(u, "\xC9\xCD\xBB \xB0\xDB"), "╔═╗ ░█");
    EXPECT_EQ(send(u, "\x01\x0E\x0F\x10\x1A\x7F"), "☺♫☼►→\x7F") << "the PC's graphics below 20h";
    const std::string controls = "\r\n\b\a\t\x1b[1;33;40mHi\x1b[2J\x1b[10;1H";
    EXPECT_EQ(send(u, controls), controls);
    EXPECT_EQ(send(u,
                   "a\x0C"
                   "b"),
              "a\x1b[H\x1b[2J"
              "b")
        << "FF clears the screen as ANSI does";
    for (int b = 0x80; b < 0x100; ++b)
        EXPECT_EQ(send(u, std::string(1, char(b))), pc::cp437::utf8(uint8_t(b)));
}

TEST(Utf8Caller, TypedCharactersArriveAsTheirPcForm) {
    pc::Utf8Filter u;
    // é ü £ (split across reads), a character the PC has no form for (€), a face (01h's glyph:
    // dropped rather than a control key), a stray continuation byte, a cut-short character, and
    // an overlong NUL.
    const Fed got = feed(u, {"a\xC3", "\xA9\xC3\xBC\xC2", "\xA3", "€☺\x80",
                             "\xE2\x94"
                             "b\xC0\x80"});
    EXPECT_EQ(got.toDoor,
              "a\x82\x81\x9C"
              "b");
    EXPECT_EQ(got.toHost, "");
}

// The filters in front of the host's line, which here is the in-memory one.
TEST(FilteredLine, RepliesAndExpandedBytesReachTheHostInOrderAndAFullHostHoldsThr) {
    auto host = std::make_shared<pc::MemoryEndpoint>();
    auto telnet =
        std::make_shared<pc::FilteredEndpoint>(host, std::make_unique<pc::TelnetFilter>());
    pc::FilteredEndpoint line(telnet, std::make_unique<pc::Utf8Filter>());
    ASSERT_TRUE(line.attach());
    EXPECT_EQ(line.name(), "in-memory line (telnet) (utf8)");
    EXPECT_EQ(host->takeSent(), IAC + WILL + "\x01" + IAC + WILL + "\x03" + IAC + DO + "\x03");

    host->feed(IAC + DO + "\x18" + "\xC3\xA9!");
    uint8_t b = 0;
    ASSERT_TRUE(line.receive(b));
    EXPECT_EQ(b, 0x82);
    ASSERT_TRUE(line.receive(b));
    EXPECT_EQ(b, '!');
    EXPECT_FALSE(line.receive(b));
    EXPECT_EQ(host->takeSent(), IAC + WONT + "\x18") << "answered as soon as it was read";

    // A character that is three bytes to the host, into a host with room for two: the bytes not
    // taken wait in the filters, THR goes busy, and nothing is lost or reordered.
    host->setHostRoom(2);
    const std::string door = "\xC9xyz";
    std::size_t taken = 0;
    while (taken < door.size() && line.transmit(uint8_t(door[taken]))) ++taken;
    EXPECT_GE(taken, 1u);
    EXPECT_LT(taken, door.size()) << "the host is full: THR stays busy";
    host->unlimitedHostRoom();
    line.pump();
    for (; taken < door.size(); ++taken) EXPECT_TRUE(line.transmit(uint8_t(door[taken])));
    EXPECT_EQ(host->takeSent(), "╔xyz");
    line.detach();
}

// A caller that asks and reads none of the answers: the answers owed are held up to a small cap,
// then the line drops as a lost carrier and what was held is let go. Up to the cap the call goes
// on.
TEST(FilteredLine, ACallerWhoReadsNoneOfItsAnswersIsTakenAsGoneAtTheCap) {
    const std::string mark = IAC + DO + "\x06";  // each one answered
    const std::size_t fitting =
        (pc::FilteredEndpoint::kMostOwed - 9) / 3;  // the greeting waits too
    for (const std::size_t asked : {fitting, fitting + 1}) {
        auto host = std::make_shared<pc::MemoryEndpoint>();
        pc::FilteredEndpoint line(host, std::make_unique<pc::TelnetFilter>());
        host->setHostRoom(0);
        ASSERT_TRUE(line.attach());
        std::string flood;
        for (std::size_t i = 0; i < asked; ++i) flood += mark;
        host->feed(flood + "x");
        testing::internal::CaptureStderr();
        uint8_t b = 0;
        const bool got = line.receive(b);
        const std::string said = testing::internal::GetCapturedStderr();
        if (asked == fitting) {
            EXPECT_TRUE(got && b == 'x') << "within the cap: still a call";
            EXPECT_TRUE(line.modemInputs().dcd);
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_FALSE(got);
        EXPECT_FALSE(line.modemInputs().dcd);
        EXPECT_FALSE(host->modemInputs().dcd) << "the host's line is dropped as well";
        EXPECT_NE(said.find("taken as gone"), std::string::npos) << said;
        host->unlimitedHostRoom();
        EXPECT_TRUE(line.transmit('y')) << "no carrier: the byte goes nowhere";
        line.pump();
        EXPECT_EQ(host->takeSent(), "") << "nothing held is sent after the drop";
    }
}

// The door's word on its line, and the sysop's environment that wins over it.
TEST(ComLineAssignment, TheDoorNamesALineOnlyWhereTheEnvironmentNamesNone) {
    unsetenv("GH_COM1");
    setenv("GH_COM2", "fd:9", 1);
    unsetenv("GH_COM3");
    setenv("GH_COM4", "none", 1);
    pc::MachineOptions options;
    options.clock = std::make_shared<pc::ManualClock>();
    options.hostSerialLines = true;
    options.throwOnExit = true;
    pc::Machine& m = pc::installMachine(options);
    auto lineAt = [&](uint16_t base) { return m.uartAt(base)->line().name(); };

    EXPECT_EQ(lineAt(0x3F8), "stdio");
    EXPECT_TRUE(pc::assignComLine(m, 1, "fd:5"));
    pc::addComLineOption(m, 1, "telnet");
    EXPECT_EQ(lineAt(0x3F8), "fd:5,telnet");

    EXPECT_FALSE(pc::assignComLine(m, 2, "fd:5")) << "the sysop's GH_COM2 wins";
    pc::addComLineOption(m, 2, "utf8");
    EXPECT_EQ(lineAt(0x2F8), "fd:9,utf8") << "an option is added to whatever line it is";

    pc::addComLineOption(m, 3, "utf8");
    EXPECT_TRUE(pc::assignComLine(m, 3, "fd:6,telnet"));
    EXPECT_EQ(lineAt(0x3E8), "fd:6,telnet,utf8") << "an option asked for first stays";

    EXPECT_FALSE(pc::assignComLine(m, 4, "fd:5")) << "the sysop's \"none\" wins too";

    testing::internal::CaptureStderr();
    EXPECT_TRUE(pc::assignComLine(m, 1, "socket 7"));
    pc::addComLineOption(m, 3, "fast");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("COM1: line \"socket 7\" is not"), std::string::npos) << said;
    EXPECT_NE(said.find("\"fast\" is no line option"), std::string::npos) << said;
    EXPECT_EQ(m.uartAt(0x3F8)->read(0x3F8 + 5), 0xFF) << "a line that is none: no UART answers";
    pc::uninstallMachine();
    unsetenv("GH_COM2");
    unsetenv("GH_COM4");
}

}  // namespace
