// Local log-on: LOCAL asks the name and the ANSI question on the console, LOCAL2 logs the sysop on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "door/locallogon.h"
#include "output/localwindow.h"
#include "platform/runtime/pc.h"
#include "tests/door/test_startup_world.h"

namespace {

// Keys are BIOS key words, the scan code in the high byte and the character in the low one: 0x1C0D
// is scan code 0x1C with carriage return 0x0D. F1 has a scan code but a zero character byte.
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kF1 = 59 << 8;

class LocalLogon : public startupworld::StartupWorld {
  protected:
    void SetUp() override {
        StartupWorld::SetUp();
        // A fixed noon start keeps the 500-minute call within one day: minute 720 + 500 = 1220,
        // below 1440.
        clock().set({2026, 1, 15}, 12, 0, 0);
        lk::WinDefine(1, 0, 1, 1, 23, 80);
        lk::WinDefine(2, 0, 24, 1, 25, 80);
        lk::door().activeWindow = 1;
        lk::door().sysopFirstName = "Ada";
        lk::door().sysopLastName = "Lovelace";
        lk::door().keyboardTimeout = 300;
        hookKeyboard();
    }
    // The sysop types: one key goes into the BIOS buffer each time the door looks for one and
    // the last has been taken, so a long answer never overflows the 15-key buffer.
    void hookKeyboard() {
        // Taken before the vector is replaced, so that the handler below chains to the earlier one
        // and not to itself.
        pc::FarPtr bios = pc::getVector(0x16);
        pc::setVector(0x16, pc::registerHandler("test typist", [this, bios](pc::Regs& r) {
                          // AH 01 asks whether a key waits, AH 00 takes it. The key is pushed
                          // before the call is passed on, so the same poll already finds it. A
                          // read with no poll before it gets nothing from the script.
                          if (r.ah() == 0x01 && !keyInBuffer_ && !script_.empty()) {
                              pcm().pushKey(script_.front());
                              script_.erase(script_.begin());
                              keyInBuffer_ = true;
                          }
                          if (r.ah() == 0x00) keyInBuffer_ = false;
                          pc::callFar(bios, r);
                      }));
    }
    void key(uint16_t k) { script_.push_back(k); }
    void type(const std::string& text) {
        // The cast stops a character above 0x7F from being sign-extended into the scan-code byte.
        // Typed characters carry scan code 0.
        for (char c : text) key(static_cast<uint8_t>(c));
        key(kEnter);
    }

  private:
    std::vector<uint16_t> script_;
    // True from the push of a key until the next AH 00 read.
    bool keyInBuffer_ = false;
};

TEST_F(LocalLogon, LocalAsksTheNameAndTheAnsiQuestion) {
    // The name is trimmed and put in capitals, and the first name runs to the first blank, so a
    // comma stays with it: "SMITH,". Quotes around a name are dropped. An empty answer to the ANSI
    // question counts as no.
    struct Case {
        const char* name;
        const char* answer;
        const char* userName;
        const char* firstName;
        float graphics;
    } cases[] = {
        {"john smith", "yes", "JOHN SMITH", "JOHN", 1},
        {"  john smith  ", "y", "JOHN SMITH", "JOHN", 1},
        {"madonna", "Y", "MADONNA", "MADONNA", 1},
        {"\"smith, john\"", "n", "SMITH, JOHN", "SMITH,", 0},
        {"smith, john", "no", "SMITH, JOHN", "SMITH,", 0},
        {"ann lee", "", "ANN LEE", "ANN", 0},
        {"ann lee", "  y", "ANN LEE", "ANN", 1},
    };
    // The cases share one script, so a call that took more or fewer than its two answers would
    // upset the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" / ") + c.answer);
        lk::door().bbsType = "LOCAL";
        type(c.name);
        type(c.answer);
        lk::localLogon();
        EXPECT_EQ(lk::door().userName, c.userName);
        EXPECT_EQ(lk::door().userFirstName, c.firstName);
        EXPECT_EQ(lk::door().graphicsMode, c.graphics);
    }
}

TEST_F(LocalLogon, PromptsInTheirColoursAndTypingIsEdited) {
    lk::door().bbsType = "LOCAL";
    // "jonx" less its last letter is "jon", F1 adds nothing, and "h doe" completes "jonh doe".
    for (char ch : std::string("jonx")) key(static_cast<uint8_t>(ch));
    key(kBackspace);
    key(kF1);  // a function key is no part of a name
    type("h doe");
    type("y");
    lk::localLogon();
    EXPECT_EQ(lk::door().userName, "JONH DOE");
    EXPECT_EQ(attributeOf("Please enter your full complete name? "), 0x0E);
    EXPECT_EQ(attributeOf("Do you want ANSI graphics (Y/N)? "), 0x0A);
    // The screen keeps the letters as typed; only the stored name is in capitals.
    EXPECT_NE(pcm().screenRow(rowWith("Please enter")).find("? jonh doe"), std::string::npos);
    EXPECT_EQ(rowWith("Do you want"), rowWith("Please enter") + 1);
}

TEST_F(LocalLogon, LocalTwoLogsTheSysopOnWithoutAsking) {
    lk::door().bbsType = "LOCAL2";
    lk::localLogon();
    const lk::DoorState& d = lk::door();
    EXPECT_EQ(d.sysopFullName, "Ada Lovelace");
    EXPECT_EQ(d.userName, "ADA LOVELACE");
    EXPECT_EQ(d.userFirstName, "ADA");
    EXPECT_EQ(d.graphicsMode, 1);
    EXPECT_EQ(rowWith("Please enter"), -1);
    EXPECT_EQ(rowWith("ANSI"), -1);
}

TEST_F(LocalLogon, ALocalCallHas500MinutesOnNodeOne) {
    // The 30 odd seconds must not cost the caller a minute: log-off is minute 581 + 500 = 1081.
    clock().set({2026, 1, 15}, 9, 41, 30);
    lk::door().bbsType = "LOCAL2";
    lk::localLogon();
    const lk::DoorState& d = lk::door();
    EXPECT_EQ(d.portSpeed, 1);
    EXPECT_EQ(d.dataBits, 8);
    EXPECT_EQ(d.commPort, 0);
    EXPECT_EQ(d.caller.byteLimit, 999);
    EXPECT_EQ(d.minutesAtEntry, 500);
    EXPECT_EQ(d.logoffMinute, 9 * 60 + 41 + 500);
    EXPECT_EQ(d.minutesLeft, 500);
    EXPECT_EQ(d.entryTime, "09:41");
    EXPECT_EQ(d.nodeNumber, 1);
    EXPECT_EQ(d.pageBell, -1);
    EXPECT_EQ(d.callerAlarm, -1);
    EXPECT_EQ(d.displayOn, 0);
    EXPECT_EQ(d.printerOn, 0);
    EXPECT_EQ(d.remoteOnly, 0);
    EXPECT_EQ(d.currentForeground, 7);
    // 499 minutes on it is 18:00:30, minute 1080, which leaves 1081 - 1080 = 1.
    clock().advanceSeconds(499 * 60);
    EXPECT_EQ(lk::minutesLeftNow(), 1);
}

// With no terminal and nothing more on standard input no key can come: the question is given up
// after the keyboard time-out, and the start ends with code 1 rather than hang a scheduled run.
TEST_F(LocalLogon, AnUnansweredQuestionWithNoTerminalEndsTheStart) {
    lk::door().bbsType = "LOCAL";
    lk::door().keyboardTimeout = 300;
    // This is the typist's handler from SetUp; with an empty script it only passes calls on.
    pc::FarPtr bios = pc::getVector(0x16);
    int polls = 0;
    pc::setVector(0x16, pc::registerHandler("test clock on key polls", [&](pc::Regs& r) {
                      if (r.ah() == 0x01) {
                          // Turns an endless wait into a failed test instead of a hung one.
                          if (++polls > 100000) throw std::runtime_error("never gave up");
                          clock().advanceMs(500);
                      }
                      pc::callFar(bios, r);
                  }));
    startupworld::Ending end = run([] { lk::localLogon(); });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 1);
    const std::string message = "No answer from the keyboard: local log-on given up";
    EXPECT_EQ(attributeOf(message), 0x0C);
    EXPECT_NE(end.err.find(message), std::string::npos);
    // Each poll moves the clock half a second, so the 300-second time-out takes 600 polls; the
    // upper bound leaves ten for polls around the wait.
    EXPECT_GE(polls, 600);
    EXPECT_LE(polls, 610);
}

}  // namespace
