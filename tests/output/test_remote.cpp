// What the caller receives: colour sequences, plain characters, macro values, bells, line ends,
// screen control and prompts, on the in-memory line of a remote call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "comm/commport.h"
#include "comm/serial.h"
#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "output/localwindow.h"
#include "output/prompts.h"
#include "output/screen.h"
#include "platform/host/line_endpoint.h"
#include "tests/output/ClockedLine.h"
#include "tests/output/OutputWorld.h"

namespace {

using outputtest::ClockedLine;

using outputtest::OutputWorld;
using Pos = std::pair<int, int>;

// Runs the output routines on an emulated remote call and compares the exact bytes the caller
// gets, often with the local screen beside them. Text goes from the output routine to the driver's
// transmit queue, then through the UART to an in-memory line, where sent() collects it. Taking the
// bytes also removes them, so each call to sent() returns only what was sent since the last one.
// The line can also feed keys to the door or drop the carrier, which ends a remote call with a
// ProcessExit exception.
class Remote : public OutputWorld {
  protected:
    // Graphics mode 1 lets colour sequences out, and the user name is the value behind @USER@. The
    // clocked line is kept in a member because one test hooks its transmit callback.
    void SetUp() override {
        OutputWorld::SetUp();
        line = std::make_shared<pc::MemoryEndpoint>();
        clocked = std::make_shared<ClockedLine>(line, clock());
        pcm().fitUart(0x3F8, 4, clocked);
        lk::DoorState& d = lk::door();
        d.bbsType = "LOCAL2";
        d.commPort = 1;
        d.portSpeed = 2400;
        d.dataBits = 8;
        d.graphicsMode = 1;
        d.logoffMinute = 12 * 60 + 45;
        d.userName = "Bob";
        lk::openCommPort("", "");
    }
    void TearDown() override {
        lk::comClose(1);
        OutputWorld::TearDown();
    }
    // Everything queued so far, once the driver has put it on the line.
    std::string sent() {
        // Gives up after 100000 polls, so a stuck queue shows as missing bytes and not as a hang.
        for (int i = 0; i < 100000 && !queueEmpty(); ++i) pcm().poll();
        return line->takeSent();
    }
    bool queueEmpty() {
        int16_t sentSince = 0, queued = 0;
        lk::comTxStatus(1, sentSince, queued);
        return queued == 0;
    }

    std::shared_ptr<pc::MemoryEndpoint> line;
    std::shared_ptr<ClockedLine> clocked;
};

// The two digits after @X are background and foreground: 1F is bright white on blue, sent as
// 1;37;44. Digits that are not hexadecimal count as 0, so ZZ gives black on black. Without
// graphics the codes are still removed from the text, as are an unknown macro and a bare @@.
TEST_F(Remote, ColourCodesAndPlainCharacters) {
    struct Case {
        float graphics;
        const char* text;
        const char* bytes;
    } cases[] = {
        {1, "@X1FHello", "\x1b[1;37;44mHello"},
        {0, "@X1FHello", "Hello"},
        {1, "@XZZx", "\x1b[0;30;40mx"},
        {1, "a@Xbb@Xic@Xnd", "a\x1b[5mb\x1b[7mc\x1b[0md"},
        {0, "a@Xbb@Xic@Xnd", "abcd"},
        {1, "x@ABC@y a@@b", "xy ab"},
        {1, "Hi @USER@!", "Hi Bob!"},
        {1, "\r\n\t\x1b[2J\x07", "\r\n\t\x1b[2J\x07"},  // control characters pass through
    };
    for (const Case& c : cases) {
        lk::door().graphicsMode = c.graphics;
        lk::EmitText(c.text);
        EXPECT_EQ(sent(), c.bytes) << c.text;
    }
}

// The value is not scanned a second time, so a name that looks like a colour code stays text.
TEST_F(Remote, AMacroValueGoesOutUnchanged) {
    lk::door().userName = "Eve@X1F";
    lk::EmitText("@USER@");
    EXPECT_EQ(sent(), "Eve@X1F");
}

// Colour 12 is bright (8) plus red (4), sent as 1;31;40. The second argument asks for the bell and
// the third counts the line ends; KeepColor sends no colour sequence.
TEST_F(Remote, PrintLineSendsColourTextBellAndLineEndInThatOrder) {
    lk::PrintLine("Time is short", 1, 1, 12);
    EXPECT_EQ(sent(), "\x1b[1;31;40mTime is short\x07\r\n");
    lk::PrintLine("same colour", 0, 2, lk::KeepColor);
    EXPECT_EQ(sent(), "same colour\r\n\r\n");
}

TEST_F(Remote, BeepRingsTheConsoleOnlyWithThePageBellOn) {
    // The console bell is the BIOS teletype's bell character: count those calls.
    auto bells = std::make_shared<int>(0);
    const pc::FarPtr bios = pc::getVector(0x10);
    // The handler passes each call on to the BIOS, so the screen goes on working while bells are
    // counted.
    pc::setVector(0x10, pc::registerHandler("count console bells", [bells, bios](pc::Regs& r) {
                      if (r.ah() == 0x0E && r.al() == 7) ++*bells;
                      pc::callFar(bios, r);
                  }));
    lk::Beep();
    EXPECT_EQ(sent(), "\x07");
    EXPECT_EQ(*bells, 0);
    EXPECT_EQ(rowText(1), "");  // the bell is no character of the door window
    lk::door().pageBell = -1;
    lk::Beep();
    EXPECT_EQ(sent(), "\x07");
    EXPECT_EQ(*bells, 1);
    EXPECT_EQ(cursor(), Pos(1, 1));
    // Puts the BIOS vector back, which takes the counting handler out of the path again.
    pc::setVector(0x10, bios);
}

// A port speed of 1 marks a local call. The calls below must return normally although the carrier
// is gone; a check would throw ProcessExit out of one of them.
TEST_F(Remote, ALocalCallSendsNothingAndAsksNoCarrier) {
    lk::DoorState& d = lk::door();
    d.portSpeed = 1;
    line->setDcd(false);  // a carrier check now would end the door
    for (int i = 0; i < 10; ++i) pcm().poll();
    lk::PrintLine("x@X1Fy@USER@@Xbz", 1, 1, 12);
    lk::GotoXY(3, 3);
    lk::EmitText("ab");
    lk::EraseToLineStart();
    lk::NewLines(1);
    lk::ClearScreen();
    lk::Beep();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(d.portSpeed, 1);
}

// The flag holds back the literal text only: the value of the macro still shows in the door
// window.
TEST_F(Remote, RemoteOnlyTextReachesOnlyTheCaller) {
    lk::door().remoteOnly = 1;
    lk::EmitText("\x1b[MFT<cde>@USER@");
    EXPECT_EQ(sent(), "\x1b[MFT<cde>Bob");
    EXPECT_EQ(rowText(1), "Bob");
}

TEST_F(Remote, ClearScreenSendsAFormFeedOnly) {
    lk::ClearScreen();
    EXPECT_EQ(sent(), "\f");
}

// The caller gets row 25 and column 90 as asked, while the local cursor is clamped to row 23,
// column 80.
TEST_F(Remote, GotoXYSendsTheUnclampedPosition) {
    lk::GotoXY(22, 1);
    EXPECT_EQ(sent(), "\x1b[22;1f");
    lk::GotoXY(25, 90);
    EXPECT_EQ(sent(), "\x1b[25;90f");
    EXPECT_EQ(cursor(), Pos(23, 80));
    for (float mode : {0.0f, 2.0f}) {  // only graphics mode 1 (ANSI) moves the cursor
        lk::door().graphicsMode = mode;
        lk::GotoXY(3, 3);
        EXPECT_EQ(sent(), "") << mode;
        EXPECT_EQ(cursor(), Pos(23, 80)) << mode;
    }
}

TEST_F(Remote, ShowFileOfAMissingFileTellsTheCaller) {
    lk::ShowFile("GONE.ANS", 0, 0, 0);
    EXPECT_EQ(sent(), "\x1b[1;31;40mFile not found - Please report to sysop!\x07\r\n");
}

// A bare line feed goes out as CR LF, escape sequences pass unchanged, and the 1Ah byte ends the
// display before the SAUCE text.
TEST_F(Remote, ShowFileSendsEachLineWithCrLf) {
    put("SCREEN.ANS",
        "\x1b[1mone\ntwo\r\n\x1a"
        "SAUCE00");
    lk::ShowFile("SCREEN.ANS", 0, 0, 0);
    EXPECT_EQ(sent(), "\x1b[1mone\r\ntwo\r\n");
}

TEST_F(Remote, TheCallersSpaceStopsTheDisplayAfterTheCurrentLine) {
    struct Case {
        const char* key;
        bool stops;
    } cases[] = {{" ", true}, {"\x0b", true}, {"\x18", true}, {"q", false}};
    for (const Case& c : cases) {
        put("TEN.TXT", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
        line->feed(c.key);
        // Lets the key arrive before the display starts, so that a stop key takes effect after the
        // first line.
        for (int i = 0; i < 10; ++i) pcm().poll();
        lk::ShowFile("TEN.TXT", 0, 0, 0);
        EXPECT_EQ(sent(), c.stops ? "1\r\n" : "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n")
            << int(c.key[0]);
    }
}

TEST_F(Remote, MoreAnsweredByTheCallerIsRubbedOutOnBothSides) {
    lk::EmitText("abc");
    // Throws away the bytes of "abc", so that what is collected later starts with the prompt.
    sent();
    line->feed("n");
    lk::door().utilityCommand = "MORE";
    lk::RunUtilityCommand();
    EXPECT_EQ(lk::door().utilityOutput, "N");
    std::string rubOut;
    // 3 characters of text, 31 of prompt and 1 echoed key make 35 rub-outs, which bring the cursor
    // back to column 1. Changing the prompt's wording changes the 31.
    for (int i = 0; i < 3 + 31 + 1; ++i) rubOut += "\b \b";  // text, prompt and the echoed key
    const std::string bytes = sent();
    // The sizes are unsigned, so without this the subtraction below would wrap round on a short
    // answer.
    ASSERT_GE(bytes.size(), rubOut.size());
    EXPECT_EQ(bytes.substr(0, 11), "\x1b[1;33;40mM");
    EXPECT_NE(bytes.find("\x1b[1;31;40mY\x1b[1;33;40m]es"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - rubOut.size()), rubOut);
    EXPECT_EQ(bytes.find("\r\n"), std::string::npos);
    EXPECT_EQ(rowText(1), "");
    EXPECT_EQ(cursor(), Pos(1, 1));
}

TEST_F(Remote, ADisplayFilesLineShowsAsItsTextAndOneLineEndWould) {
    // A line and its end go to the caller in one send: both sides must show what EmitText and
    // NewLines(1) after it show, whatever codes, macros or window state the line meets.
    const char* texts[] = {"plain words",
                           "",
                           "@X1Fblue@Xn and @@ at",
                           "Hi @USER@",
                           "@USER@",
                           "\x1b[1;33m"
                           "eighty"
                           "\x1b[0m",
                           "a@Xbb@Xic"};
    for (const char* text : texts) {
        for (int remoteOnly : {0, 1}) {
            std::string bytes[2], screens[2];
            Pos cursors[2];
            for (int joined = 0; joined < 2; ++joined) {
                // Both passes must start from the same colour, blank window and cursor, since some
                // texts leave a colour behind. From column 75 six cells are left, so "plain words"
                // breaks after its sixth character.
                lk::WinSetAttribute(1, 0x07);
                lk::WinClear(1);
                lk::WinLocate(1, 23, 75);  // the line wraps and scrolls the window
                lk::door().remoteOnly = remoteOnly;
                if (joined) {
                    lk::EmitLine(text);
                } else {
                    lk::EmitText(text);
                    lk::NewLines(1);
                }
                bytes[joined] = sent();
                // Takes all 25 rows with their attributes, so a change in the status window would
                // show up too.
                for (int r = 1; r <= 25; ++r) {
                    screens[joined] += row(r);
                    for (int c = 1; c <= 80; ++c) screens[joined] += char(attr(r, c));
                }
                cursors[joined] = cursor();
            }
            EXPECT_EQ(bytes[1], bytes[0]) << text;
            // Comparing inside EXPECT_TRUE keeps a failure from printing two screens of 4000 bytes
            // each.
            EXPECT_TRUE(screens[1] == screens[0]) << text << " remote only " << remoteOnly;
            EXPECT_EQ(cursors[1], cursors[0]) << text;
        }
    }
    // The last pass left the flag at 1, which would keep "last words" off the local screen.
    lk::door().remoteOnly = 0;
    // The carrier gone while the line goes out: the line shows, and no line end after it.
    clocked->onTransmit = [this] { line->setDcd(false); };
    lk::WinClear(1);
    EXPECT_THROW(lk::EmitLine("last words"), pc::ProcessExit);
    EXPECT_EQ(rowText(1), "last words");
    EXPECT_EQ(rowText(2), "Carrier Dropped...");
}

TEST_F(Remote, ALostCarrierAtTheEndOfALineShutsTheDoor) {
    line->setDcd(false);
    // Gives the emulated port time to notice the lost carrier before the text is sent.
    for (int i = 0; i < 10; ++i) pcm().poll();
    EXPECT_THROW(lk::EmitText("last words"), pc::ProcessExit);
    // The port speed is now that of a local call, for which nothing more is sent and no carrier is
    // needed.
    EXPECT_EQ(lk::door().portSpeed, 1);
    bool shown = false;
    for (int r = 1; r <= 23; ++r) shown = shown || rowText(r) == "Carrier Dropped...";
    EXPECT_TRUE(shown);
}

}  // namespace
