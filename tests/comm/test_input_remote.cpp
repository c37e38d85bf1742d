// readInput with a caller on the line: the echo, the chat as the caller sees it, a dropped carrier,
// and whatever a caller may send.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "comm/input.h"
#include "door/doorstate.h"
#include "tests/comm/test_input_world.h"

namespace {

using namespace inputworld;

const std::string kYellow = "\x1b[1;33;40m";
const std::string kCyan = "\x1b[1;36;40m";   // defaultForeground 11: the caller's side
const std::string kGreen = "\x1b[1;32;40m";  // colour 10: the sysop's side
const std::string kWhite = "\x1b[1;37;40m";

class RemoteInputTest : public InputWorld {
  protected:
    void SetUp() override {
        InputWorld::SetUp();
        goRemote();
    }
    // The position of each text in the caller's stream, in order; npos once one is missing.
    static bool inOrder(const std::string& stream, std::initializer_list<std::string> texts) {
        size_t at = 0;
        for (const std::string& t : texts) {
            at = stream.find(t, at);
            if (at == std::string::npos) {
                ADD_FAILURE() << "missing or out of order: " << t;
                return false;
            }
            at += t.size();
        }
        return true;
    }
};

TEST_F(RemoteInputTest, TheCallersKeysAreEchoedBackInTheDefaultColour) {
    line->feed("ab\bc\r");
    float noLimit = 0;
    lk::readInput("Name: ", 0, noLimit, 14);
    EXPECT_EQ(lk::door().lastInput, "ac");
    EXPECT_TRUE(inOrder(line->sent(), {kYellow + "Name: ", kCyan, "ab\b \bc", "\r\n"}));
    EXPECT_EQ(rowText(1), "Name: ac");
}

struct BadInputCase {
    const char* name;
    std::string bytes;
    float maxLength;
    std::string answer;
};

// Nothing a caller sends stops the door: every byte is a key, dropped or taken as the rules say.
TEST_F(RemoteInputTest, WhateverTheCallerSendsEndsInAnAnswer) {
    const BadInputCase cases[] = {
        {"NUL is outside allowedChars", std::string("\0a\0\r", 4), 0, "a"},
        {"FFh is an ordinary byte", "\xff\xfe\r", 0, "\xff\xfe"},
        {"a terminal's sequences are keys, not text", "\x1b[2J\x1b[31mx\r", 0, "x"},
        {"a line far past maxLength", std::string(8000, 'w') + "\r", 8, std::string(8, 'w')},
        {"line feeds and tabs", "a\nb\tc\r", 0, "a\nb\tc"},
        {"one key out of a burst (the last case: the rest stays unread)", "yes\r", -1, "y"},
    };
    for (const BadInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        line->takeSent();
        line->feed(c.bytes);
        float maxLength = c.maxLength;
        lk::readInput("? ", 0, maxLength, 14);
        EXPECT_EQ(lk::door().lastInput, c.answer);
        // The caller got back exactly the bytes that were taken.
        EXPECT_NE(line->sent().find(c.answer), std::string::npos);
    }
}

struct TerminalKeyCase {
    const char* name;
    std::string bytes;
    std::string answer;
    std::string echo;  // what the caller gets back after the prompt's colour
};

// The keys a terminal sends at a line prompt: DEL is its Backspace, and a key without a character
// (an arrow, a function key) is swallowed whole, neither kept nor echoed.
TEST_F(RemoteInputTest, TheKeysATerminalSendsAreKeysNotText) {
    const TerminalKeyCase cases[] = {
        {"DEL rubs out as BS does",
         "ab\x7f\x7f\x7f"
         "c\r",
         "c", "ab\b \b\b \bc\r\n"},
        {"arrows", "a\x1b[Ab\x1b[D\r", "ab", "ab\r\n"},
        {"a function key in application mode", "\x1bOSx\r", "x", "x\r\n"},
        {"parameters and modifiers", "\x1b[15~\x1b[1;5Cy\x1b[?25h\r", "y", "y\r\n"},
        {"a Linux console's F1", "\x1b[[Az\r", "z", "z\r\n"},
        {"ESC and a letter: the Esc key, then the letter", "\x1bk\r", "k", "k\r\n"},
        {"Enter inside a broken sequence still ends the line", "q\x1b[12\r", "q", "q\r\n"},
        {"a run of parameters no key has gives the typing back",
         "\x1b[" + std::string(30, '1') + "\r", std::string(16, '1'),
         std::string(16, '1') + "\r\n"},
    };
    for (const TerminalKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        line->takeSent();
        line->feed(c.bytes);
        float noLimit = 0;
        lk::readInput("? ", 0, noLimit, 14);
        EXPECT_EQ(lk::door().lastInput, c.answer);
        const std::string sent = line->sent();
        const std::size_t echo = sent.rfind(kCyan);
        ASSERT_NE(echo, std::string::npos) << sent;
        EXPECT_EQ(sent.substr(echo + kCyan.size()), c.echo);
    }
}

// A key's bytes may come apart (a slow line, a split packet): an ESC waits a moment for the rest.
// One that nothing follows is the Esc key: at a one-key prompt it is the key pressed, shown on
// neither screen (a raw ESC would start a sequence on the caller's).
TEST_F(RemoteInputTest, AnEscWaitsAMomentForTheRestOfItsKey) {
    stepMs = 10;
    callerAt(0, "\x1b");
    callerAt(0.05, "[B");  // the rest of the arrow
    callerAt(1, "\x1b");   // the Esc key
    float oneKey = -1;
    lk::readInput("", 0, oneKey, 14);
    EXPECT_EQ(lk::door().lastInput, "\x1b");
    EXPECT_GE(secondsSinceStart(), 1.0);
    EXPECT_EQ(line->sent().find("[B"), std::string::npos);
    EXPECT_EQ(rowHolding("\x1b"), 0);

    // At a line prompt the Esc key is not text, and the arrow after it is swallowed too.
    line->takeSent();
    callerAt(2, "\x1b");
    callerAt(2.5, "\x1b[Cok\r");
    float noLimit = 0;
    lk::readInput("", 0, noLimit, 14);
    EXPECT_EQ(lk::door().lastInput, "ok");
    const std::string sent = line->sent();
    EXPECT_EQ(sent.substr(sent.rfind(kCyan) + kCyan.size()), "ok\r\n");
}

// A NUL and a scan code from the caller are two plain bytes: no caller reaches the sysop's keys.
TEST_F(RemoteInputTest, TheCallerCannotPressTheSysopsKeys) {
    line->feed(std::string("\0?\0B\0D\0-\r", 9));  // F5, F8, F10, Alt-X
    float noLimit = 0;
    lk::readInput("", 0, noLimit, 14);
    EXPECT_EQ(lk::door().lastInput, "?BD-");
    EXPECT_EQ(lk::door().exitToDos, 0);
    EXPECT_EQ(line->sent().find("Sysop"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file("LK40.BSV")));
}

// More than the driver's receive ring holds, faster than the door reads: what does not fit is
// lost on the line, and the door goes on serving the caller.
TEST_F(RemoteInputTest, AFloodBeyondTheReceiveRingLeavesTheDoorServing) {
    line->feed(std::string(20000, 'w'));
    stepMs = 1;
    callerAt(60, "ok\r");
    float maxLength = 10;
    lk::readInput("? ", 0, maxLength, 14);
    EXPECT_EQ(lk::door().lastInput, std::string(10, 'w'));
    EXPECT_EQ(line->pendingInput(), 0u);
    EXPECT_EQ(rowHolding("keyboard time"), 0);
}

TEST_F(RemoteInputTest, ChatAsTheCallerSeesIt) {
    stepMs = 10;
    press(kF10);
    callerAt(1, "hi");
    at(2, [this] { type("yo"); });
    callerAt(2.5, "\x1b");  // the caller's Esc: neither the end of the chat nor text in it
    keyAt(3, kEscKey);
    callerAt(4, "q\r");
    float noLimit = 0;
    lk::readInput("Your move: ", 0, noLimit, 14);

    EXPECT_EQ(lk::door().lastInput, "q");
    EXPECT_TRUE(inOrder(line->sent(), {
                                          kYellow + "Your move: ",
                                          "\r\n\r\n\r\n",
                                          kWhite + "Sysop started chat at 12:00\r\n",
                                          kGreen + "Hello, JOHN SMITH. This is Ada Sysop. ",
                                          kCyan + "h",
                                          kCyan + "i",
                                          kGreen + "y",
                                          kGreen + "o",
                                          kWhite + "Sysop ended chat at 12:00\r\n",
                                          "\r\n\r\n",
                                          kYellow + "Your move: ",
                                          kCyan,
                                          "q",
                                          "\r\n",
                                      }));
    // The sysop's screen shows each side in its own colour.
    int chatLine = rowHolding("Hello, JOHN SMITH.");
    int col = static_cast<int>(std::string("Hello, JOHN SMITH. This is Ada Sysop. ").size()) + 1;
    EXPECT_EQ(row(chatLine).substr(col - 1, 5), "hiyo ");
    const std::string sent = line->sent();
    const std::size_t yo = sent.find(kGreen + "o"), ended = sent.find("Sysop ended chat");
    ASSERT_LT(yo, ended);
    EXPECT_EQ(sent.substr(yo + kGreen.size() + 1, ended - yo - kGreen.size() - 1),
              "\r\n\r\n\r\n" + kWhite)
        << "nothing of the Esc echoed";
    EXPECT_EQ(attributeAt(chatLine, col), 0x0B);
    EXPECT_EQ(attributeAt(chatLine, col + 2), 0x0A);
}

TEST_F(RemoteInputTest, ADroppedCarrierDuringChatEndsTheDoor) {
    stepMs = 10;
    press(kF10);
    at(1, [this] { line->setDcd(false); });
    float noLimit = 0;
    EXPECT_THROW(lk::readInput("", 0, noLimit, 14), pc::ProcessExit);
    EXPECT_NE(rowHolding("Carrier Dropped..."), 0);
}

TEST_F(RemoteInputTest, TheWrapMovesTheWordOnTheCallersScreenToo) {
    float noLimit = 0;
    std::string greeting = "Hello, JOHN SMITH. This is Ada Sysop. ";
    std::string filler(78 - greeting.size() - 10, 'x');
    line->feed(filler + " wordy12345");
    stepMs = 10;
    keyAt(30, kEscKey);  // long after the caller's line has been read
    lk::readInput("", 5, noLimit, 14);
    std::string rubOut;
    for (int i = 0; i < 10; ++i) rubOut += "\b \b";
    EXPECT_TRUE(inOrder(line->sent(), {rubOut, "\r\n", "wordy1234", kCyan + "5"}));
}

}  // namespace
