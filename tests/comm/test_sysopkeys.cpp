// The sysop's keys while the door waits: the switches on the status line, the return to the
// board and the shell with the screen kept aside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "comm/input.h"
#include "door/doorstate.h"
#include "tests/comm/test_input_world.h"

namespace {

using namespace inputworld;

// Presses the sysop's keys and checks their effect on the door's state, the screen, the caller's
// line and the files on disk. The switch table goes straight to handleSysopKey, while the other
// tests queue keys and let readInput pick them up as it waits. ShellTest builds on the same
// fixture and puts a script in place of the shell, so that a run of the shell leaves files to
// check.
class SysopKeysTest : public InputWorld {};

// The rows fill this by position: five switch values before the key, then the same five in the
// same order after it, so moving a field shifts the meaning of every row.
struct SwitchCase {
    const char* name;
    uint16_t key;
    float printerOn, pageBell, callerAlarm, exitToDos, sysopNext;  // before
    float printerOnAfter, pageBellAfter, callerAlarmAfter, exitToDosAfter, sysopNextAfter;
};

TEST_F(SysopKeysTest, SwitchKeysToggleBetweenMinusOneAndZeroOnly) {
    // F3 swaps 0 and -1 but must leave a 1 as it is, where a plain -1 - x would give -2. Exit and
    // next exclude each other: setting one clears the other, and the last Alt-N row shows exit
    // going from 1 to 0 even while next is being switched off.
    const SwitchCase cases[] = {
        {"F3 turns the printer off", kF3, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"F3 turns it on", kF3, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0},
        {"F3 leaves a 1 alone", kF3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},
        {"F4 the page bell", kF4, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"F7 the caller alarm", kF7, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0},
        {"Alt-X sets exit and clears next", kAltX, 0, 0, 0, 0, -1, 0, 0, 0, -1, 0},
        {"Alt-X clears exit", kAltX, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0},
        {"Alt-N sets next and clears exit", kAltN, 0, 0, 0, -1, 0, 0, 0, 0, 0, -1},
        {"Alt-N clears next even with exit at 1", kAltN, 0, 0, 0, 1, -1, 0, 0, 0, 0, 0},
        {"F1 does nothing", kF1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        lk::DoorState& d = lk::door();
        d.printerOn = c.printerOn;
        d.pageBell = c.pageBell;
        d.callerAlarm = c.callerAlarm;
        d.exitToDos = c.exitToDos;
        d.sysopNext = c.sysopNext;
        float deadline = 1000;
        // The handler takes an extended key as two characters, a zero byte and the scan code from
        // the high byte of the constant: 0x3D00 would give 00 3D. The zero is built with a count
        // because the literal "\0" would make an empty string.
        lk::handleSysopKey(std::string(1, '\0') + static_cast<char>(c.key >> 8), deadline);
        EXPECT_EQ(d.printerOn, c.printerOnAfter);
        EXPECT_EQ(d.pageBell, c.pageBellAfter);
        EXPECT_EQ(d.callerAlarm, c.callerAlarmAfter);
        EXPECT_EQ(d.exitToDos, c.exitToDosAfter);
        EXPECT_EQ(d.sysopNext, c.sysopNextAfter);
        EXPECT_EQ(deadline, 1000);
    }
}

TEST_F(SysopKeysTest, SwitchKeysDuringTheWaitShowOnTheStatusLine) {
    lk::DoorState& d = lk::door();
    d.printerOn = -1;
    press(kF3);  // P goes
    press(kF4);  // B comes
    press(kAltX);
    type("y");
    // With -1 a single key ends the input, so the y needs no Enter; the switch keys queued before
    // it are used up without becoming input.
    float oneKey = -1;
    lk::readInput("", 0, oneKey, 14);
    EXPECT_EQ(d.lastInput, "y");
    EXPECT_EQ(row(24).substr(39, 3), "(B)");
    EXPECT_EQ(row(25)[72], 'X');
    EXPECT_EQ(d.printerOn, 0);
    EXPECT_EQ(d.pageBell, -1);
    EXPECT_EQ(d.exitToDos, -1);
}

TEST_F(SysopKeysTest, F8SendsTheCallerBackToTheBoard) {
    press(kF8);
    float oneKey = -1;
    EXPECT_THROW(lk::readInput("", 0, oneKey, 14), pc::ProcessExit);
    int r = rowHolding("Sysop requested you return to Lamplight BBS...");
    ASSERT_NE(r, 0);
    EXPECT_EQ(attributeAt(r, 1), 0x0C);
    EXPECT_GT(rowHolding("Closing Door"), r);
}

TEST_F(SysopKeysTest, F8TellsTheCallerWithTheBellBeforeTheClosingSequence) {
    goRemote();
    press(kF8);
    float oneKey = -1;
    EXPECT_THROW(lk::readInput("", 0, oneKey, 14), pc::ProcessExit);
    const std::string& sent = line->sent();
    // The search covers the whole run of bytes, so the blank lines, the bright red on black, the
    // bell and the line end must stand together around the text.
    size_t told = sent.find(
        "\r\n\r\n\r\n\x1b[1;31;40mSysop requested you return to Lamplight BBS...\x07\r\n");
    ASSERT_NE(told, std::string::npos) << sent;
    EXPECT_NE(sent.find("Closing Door", told), std::string::npos);
}

// The shell is a script that keeps a copy of the saved screen and leaves a marker.
class ShellTest : public SysopKeysTest {
  protected:
    void SetUp() override {
        SysopKeysTest::SetUp();
        // The door deletes LK40.BSV once the screen is back, so the test reads the script's copy
        // to see the file as it stood during the shell.
        put("shell.sh",
            "#!/bin/sh\n"
            "cp LK40.BSV during.bsv\n"
            "echo ran > marker.txt\n");
        std::filesystem::permissions(file("shell.sh"), std::filesystem::perms::owner_all);
        const char* oldShell = std::getenv("SHELL");
        // getenv gives null for an unset variable, which a std::string cannot be built from, and
        // its pointer may not outlive setenv, hence the copies.
        oldShell_ = oldShell ? oldShell : "";
        const char* oldComspec = std::getenv("COMSPEC");
        oldComspec_ = oldComspec ? oldComspec : "";
        setenv("SHELL", file("shell.sh").c_str(), 1);
        setenv("COMSPEC", file("shell.sh").c_str(), 1);
    }
    void TearDown() override {
        setenv("SHELL", oldShell_.c_str(), 1);
        if (oldComspec_.empty()) {
            unsetenv("COMSPEC");
        } else {
            setenv("COMSPEC", oldComspec_.c_str(), 1);
        }
        SysopKeysTest::TearDown();
    }
    std::string oldShell_, oldComspec_;
};

TEST_F(ShellTest, F5RunsTheShellWithTheScreenSavedAndRestored) {
    lk::WinWrite(1, "before the shell\r\n");
    stepMs = 100;
    keyAt(250, kF5);
    keyAt(500, 'z');  // 250 s after the shell: in time only because it renewed the deadline
    float oneKey = -1;
    lk::readInput("", 0, oneKey, 14);
    EXPECT_EQ(lk::door().lastInput, "z");

    EXPECT_EQ(get("marker.txt"), "ran\n");
    std::string saved = get("during.bsv");
    // 7 header bytes and 80 x 25 cells of 2 bytes each: 7 + 4000.
    ASSERT_EQ(saved.size(), 4007u);
    // Low byte first: the marker FD, segment B800, offset 0 and length 0FA0, which is 4000.
    EXPECT_EQ(saved.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
    EXPECT_EQ(saved.substr(7, 2), std::string("b\x07", 2));
    EXPECT_FALSE(std::filesystem::exists(file("LK40.BSV")));

    EXPECT_EQ(rowText(1), "before the shell");
    int leaving = rowHolding("Sysop has exited to DOS, please wait...");
    int back = rowHolding("Thank you for waiting!");
    ASSERT_NE(leaving, 0);
    EXPECT_GT(back, leaving);
    EXPECT_EQ(attributeAt(back, 1), 0x0B);
    EXPECT_EQ(rowHolding("keyboard time"), 0);
}

TEST_F(ShellTest, AfterTheShellTheCallersLineIsServedAgain) {
    goRemote();
    stepMs = 100;
    keyAt(1, kF5);
    callerAt(2, "z");  // only read if the port was resumed after the shell
    float oneKey = -1;
    lk::readInput("", 0, oneKey, 14);
    EXPECT_EQ(lk::door().lastInput, "z");
    EXPECT_EQ(get("marker.txt"), "ran\n");
    const std::string& sent = line->sent();
    size_t leaving = sent.find("Sysop has exited to DOS, please wait...");
    ASSERT_NE(leaving, std::string::npos);
    EXPECT_NE(sent.find("Thank you for waiting!", leaving), std::string::npos);
}

// Back from the shell the caller is told again what the door waits for: the prompt and what was
// typed so far, after "Thank you for waiting!", on both screens.
TEST_F(ShellTest, AfterTheShellThePromptIsShownAgain) {
    goRemote();
    stepMs = 100;
    callerAt(1, "ab");
    keyAt(2, kF5);
    callerAt(3, "c\r");
    float noLimit = 0;
    lk::readInput("Your move: ", 0, noLimit, 14);
    EXPECT_EQ(lk::door().lastInput, "abc");

    const int back = rowHolding("Thank you for waiting!");
    ASSERT_NE(back, 0);
    EXPECT_EQ(rowText(back + 1), "Your move: abc");
    const std::string& sent = line->sent();
    const size_t thanks = sent.find("Thank you for waiting!");
    ASSERT_NE(thanks, std::string::npos);
    // The prompt also went out before the shell, so the search starts at the thanks to find the
    // second one.
    const size_t again = sent.find("Your move: ", thanks);
    ASSERT_NE(again, std::string::npos);
    EXPECT_NE(sent.find("ab", again), std::string::npos);
}

}  // namespace
