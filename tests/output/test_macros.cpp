// The macro table: values from DoorState and the clock, exact names only.
#include <gtest/gtest.h>

#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "output/macros.h"
#include "tests/output/OutputWorld.h"

namespace {

using outputtest::OutputWorld;

// Checks the exact string each macro name expands to, padding and sign column included, using
// fixed values in DoorState, its caller record and the manual clock. One set-up fills all of
// these, and single tests override the fields they study. The first name is a special case, since
// expanding it runs a utility command that leaves its strings in DoorState. The last two tests
// send macros through the line walk and read the screen instead.
class Macros : public OutputWorld {
  protected:
    void SetUp() override {
        OutputWorld::SetUp();
        clock().set({2026, 3, 7}, 9, 5, 30);
        lk::DoorState& d = lk::door();
        // Logoff is at 09:50 and the clock reads 09:05:30, which counts as 45 minutes left: the
        // seconds are ignored.
        d.logoffMinute = 9 * 60 + 5 + 45;
        d.userName = "JOHN SMITH";
        d.userFirstName = "JOHN";
        d.boardName = "The Lamplight BBS";
        d.nodeNumber = 3;
        lk::CallerRecord& c = d.caller;
        c.city = "Springfield";
        c.dataPhone = "555-0100";
        c.homePhone = "555-0199";
        c.lastDateOn = "03-06-2026";
        c.expireText = "never";
        c.securityLevel = 110;
        c.timesOn = 12;
        c.uploadCount = 4;
        c.downloadCount = -2;
        // One byte short of one and a half KB, which @KBLEFT@ shows as 1.
        c.bytesLeft = 1535;
        c.byteLimit = 999;
        // Fractions print without a zero before the point, as " .5".
        c.downloadK = 0.5;
        // Too large for 32 bits, and still expected in full, without an exponent.
        c.uploadBytes = 123456789012.0;
    }
};

TEST_F(Macros, TableOfNames) {
    struct Case {
        const char* name;
        // A std::string because one expected value is five NUL characters, which a C string would
        // cut to nothing.
        std::string value;
    } cases[] = {
        {"@USER@", "JOHN SMITH"},
        {"@FIRST@", "John"},
        {"@FIRSTU@", "JOHN"},
        {"@BOARDNAME@", "The Lamplight BBS"},
        {"@NODE@", " 3"},
        {"@CITY@", "Springfield             "},
        {"@DATAPHONE@", "555-0100     "},
        {"@HOMEPHONE@", "555-0199     "},
        {"@LASTDATEON@", "03-06-2026          "},
        {"@LASTTIMEON@", std::string(5, '\0')},  // no reader fills it
        {"@EXPDATE@", "never               "},
        {"@SECURITY@", " 110"},
        {"@NUMTIMESON@", " 12"},
        {"@UPFILES@", " 4"},
        {"@DLFILES@", "-2"},
        {"@BYTESLEFT@", " 1535"},
        {"@KBLEFT@", " 1"},
        {"@BYTELIMIT@", " 999"},
        {"@DLBYTES@", " .5"},
        {"@UPBYTES@", " 123456789012"},
        {"@MINLEFT@", " 45"},
        {"@TIMELEFT@", " 45"},
        {"@SYSDATE@", "03-07-2026"},
        {"@SYSTIME@", "09:05"},
        {"@BEEP@", ""},
        {"@user@", ""},
        {"@USER", ""},
        {"@NOSUCH@", ""},
    };
    // Names match exactly: lower case or a missing closing @ gives an empty string, the same as an
    // unknown name.
    for (const Case& c : cases) EXPECT_EQ(lk::ExpandMacro(c.name), c.value) << c.name;
}

TEST_F(Macros, NegativeAndZeroNumbers) {
    lk::CallerRecord& c = lk::door().caller;
    c.timesOn = -1;
    // Zero takes the leading blank of a positive number; a negative one has its minus sign in that
    // place.
    c.bytesLeft = 0;
    EXPECT_EQ(lk::ExpandMacro("@NUMTIMESON@"), "-1");
    EXPECT_EQ(lk::ExpandMacro("@KBLEFT@"), " 0");
}

TEST_F(Macros, FirstNameInProperCaseAndEmpty) {
    lk::DoorState& d = lk::door();
    // The letter after an apostrophe is capitalised too.
    d.userFirstName = "o'brien";
    EXPECT_EQ(lk::ExpandMacro("@FIRST@"), "O'Brien");
    EXPECT_EQ(d.utilityCommand, "NAME");
    // An empty first name runs NAME as well: the utility strings tell of this call, not the last.
    d.utilityCommand = "MORE";
    // A leftover value that the call must overwrite even though there is no name to convert.
    d.utilityOutput = "N";
    d.userFirstName = "";
    EXPECT_EQ(lk::ExpandMacro("@FIRST@"), "");
    EXPECT_EQ(d.utilityCommand, "NAME");
    EXPECT_EQ(d.utilityInput, "");
    EXPECT_EQ(d.utilityOutput, "");
}

TEST_F(Macros, InTheLineWalk) {
    // No blank stands before @MINLEFT@ because the number brings its own.
    lk::EmitText("You have@MINLEFT@ minutes, @FIRST@.");
    EXPECT_EQ(rowText(1), "You have 45 minutes, John.");
}

TEST_F(Macros, ClearScreenMacro) {
    lk::EmitText("gone\r\nalso gone");
    // The cursor is on row 2 at this point, so "here" on row 1 shows that the macro also homes it.
    lk::EmitText("@CLS@here");
    EXPECT_EQ(rowText(1), "here");
    EXPECT_EQ(rowText(2), "");
}

}  // namespace
