// Each drop-file reader on drop files the tests write: the fields it fills, the speed and port it
// opens, what makes a call local, and the caller's first name.
#include <gtest/gtest.h>

#include "comm/serial.h"
#include "door/doorstate.h"
#include "door/dropfiles.h"
#include "tests/door/test_dropfile_samples.h"
#include "tests/door/test_dropfile_world.h"

namespace {

using dropsamples::Lines;
using dropworld::DropWorld;

// Feeds sample drop files, plain or with single lines or bytes changed, to the DOOR.SYS,
// PCBOARD.SYS, DORINFO1.DEF and CALLINFO.BBS readers and checks the door state they leave. Nearly
// all cases run the whole start-up through start(), then compare the shared state behind d() and
// the in-memory serial line behind line(). This fixture holds the two checks common to the
// formats, one for speed and port and one for the clock and colour. The parameterised fixtures
// derive from it, so their tables need to list only the changed input and the values expected from
// it.
class DropFileReaders : public DropWorld {
  protected:
    // What a case expects of the line: a local call opens nothing; a remote one opens COMn at
    // the speed.
    void expectLine(int32_t speed, int port) {
        // Speed and port are compared before the local case returns, because a local call can
        // still carry a port number: a PCBoard record with the connect speed "Local" gives speed 1
        // with port 1.
        EXPECT_EQ(d().portSpeed, speed);
        EXPECT_EQ(d().commPort, port);
        // Speed 1 is the mark of a local call, not a rate, so no line may have been opened,
        // whatever the port number says.
        if (speed == 1) {
            EXPECT_FALSE(anyLineTouched());
            return;
        }
        // Port 0 has no line to look at. The assertion leaves only this helper, so the calling
        // test still runs its remaining checks.
        ASSERT_GE(port, 1);
        EXPECT_TRUE(line(port).dtr());
        EXPECT_EQ(line(port).format().bitsPerSecond, static_cast<uint32_t>(speed));
    }
    // Every reader's frame: the clock started at the manual clock's noon, colour 7, not
    // remote-only.
    void expectFrame(float minutes) {
        EXPECT_EQ(d().sysopFullName, "Sam Sysop");
        // The logoff time counts minutes from midnight: noon is 12 * 60 = 720, so a caller with 60
        // minutes is due off at 780, which is 13:00.
        EXPECT_EQ(d().logoffMinute, 720 + minutes);
        EXPECT_EQ(d().minutesLeft, minutes);
        EXPECT_EQ(d().entryTime, "12:00");
        EXPECT_EQ(d().currentForeground, 7);
        EXPECT_EQ(d().remoteOnly, 0);
    }
};

TEST_F(DropFileReaders, DoorSysFillsEveryField) {
    start("DOOR.SYS", dropsamples::doorSys());
    const auto& c = d().caller;
    EXPECT_EQ(d().bbsType, "DOORSYS");
    expectLine(9600, 2);
    expectFrame(60);
    EXPECT_EQ(d().dataBits, 8);
    EXPECT_EQ(d().nodeNumber, 3);
    // Switches are held as BASIC keeps its truth values, -1 for on and 0 for off, so a test for 1
    // would fail here.
    EXPECT_EQ(d().displayOn, -1);
    EXPECT_EQ(d().printerOn, 0);
    EXPECT_EQ(d().pageBell, -1);
    EXPECT_EQ(d().callerAlarm, 0);
    EXPECT_EQ(d().userName, "ALICE SMITH");
    EXPECT_EQ(d().userFirstName, "ALICE ");  // DOOR.SYS keeps the blank after the first name
    // Caller fields have a fixed width and compare with their padding: "Springfield, IL" is 15
    // characters, and 9 blanks fill the field to 24. A change of width in the state breaks these
    // literals.
    EXPECT_EQ(c.city, "Springfield, IL         ");
    EXPECT_EQ(c.homePhone, "555-123-4567 ");
    EXPECT_EQ(c.dataPhone, "555-765-4321 ");
    EXPECT_EQ(c.password, "SECRET      ");
    EXPECT_EQ(c.securityLevel, 110);
    EXPECT_EQ(c.timesOn, 42);
    EXPECT_EQ(c.lastDateOn, "01-14-26            ");
    EXPECT_EQ(d().minutesAtEntry, 60);
    EXPECT_EQ(d().graphicsMode, 1);
    EXPECT_EQ(c.pageLength, 24);
    EXPECT_EQ(c.expertFlag, "Y");
    EXPECT_EQ(c.conferences.str(), "1" + std::string(49, ' '));
    EXPECT_EQ(c.conferenceNumber, 2);
    EXPECT_EQ(c.expirationDate, "12-31-26  ");
    EXPECT_EQ(d().userRecordNumber, 17);
    EXPECT_EQ(c.protocol, "Z    ");
    EXPECT_EQ(c.uploadCount, 5);
    EXPECT_EQ(c.downloadCount, 7);
    EXPECT_EQ(c.downloadK, 250);
    EXPECT_EQ(c.byteLimit, 1000);
}

struct LineCase {
    const char* name;
    // Pairs of a line number, counted from 1 as in the drop file, and the text that replaces that
    // line of the sample.
    Lines changes;
    // The speed the door ends up with, which may differ from the one in the file; 1 stands for a
    // local call.
    int32_t speed;
    int port;
};

class DoorSysLines : public DropFileReaders, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DoorSysLines, PortSpeedAndLocalCall) {
    start("DOOR.SYS", dropsamples::doorSys(GetParam().changes));
    expectLine(GetParam().speed, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoorSysLines,
    ::testing::Values(
        LineCase{"Com0IsLocalWhateverTheSpeeds", {{1, "COM0:"}, {2, "38400"}, {5, "Y"}}, 1, 0},
        LineCase{"LockedPortOpensAt19200", {{1, "COM1:"}, {2, "2400"}, {5, "Y"}}, 19200, 1},
        LineCase{"Line5AsADteRateLocksNothing", {{1, "COM1:"}, {2, "2400"}, {5, "38400"}}, 2400, 1},
        LineCase{"PortWithoutAColon", {{1, "COM4"}, {2, "19200"}}, 19200, 4},
        LineCase{"ThirdPort", {{1, "COM3:"}, {2, "1200"}}, 1200, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A host that hands the door its caller on standard input/output may write COM0: the call is
// served locally, and the sysop is told once why the caller's side stays dark.
TEST_F(DropFileReaders, Com0IsServedLocallyAndTheSysopIsTold) {
    // Compared with the whole of the captured stderr, so a second copy of the message or any other
    // output fails the case.
    const std::string message = "the drop file names no port (COM0:): serving the call locally\n";
    const struct {
        const char* file;
        std::string bytes;
        std::string err;
    } cases[] = {
        {"DOOR.SYS", dropsamples::doorSys({{1, "COM0:"}}), message},
        {"PCBOARD.SYS", dropsamples::pcb14().text(125, "0").bytes(), message},
        {"DOOR.SYS", dropsamples::doorSys(), ""},
        {"DORINFO1.DEF", dropsamples::dorinfo({{5, "0 BAUD,N,8,1"}}), ""},  // local by its speed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ::testing::internal::CaptureStderr();
        start(c.file, c.bytes);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
        // The cases without a message differ in their line, one remote and one local by speed, so
        // only the COM0 cases share this expectation.
        if (!c.err.empty()) expectLine(1, 0);
        // The unchanged DOOR.SYS sample opens COM2. Closing it here keeps that open port from
        // carrying over into the next round.
        lk::comClose(2);
    }
}

TEST_F(DropFileReaders, DoorSysCommaEndsTheItemButNoFieldMoves) {
    // A comma outside quotes ends the item; the rest of that line is passed over, so the next
    // line still gives the next field.
    start("DOOR.SYS", dropsamples::doorSys({{10, "SMITH, ALICE"}, {23, "1,2,3,4,5,6,7"}}));
    EXPECT_EQ(d().userName, "SMITH");
    // The item ended at the comma, so the name has no blank left to cut after and the whole of it
    // becomes the first name.
    EXPECT_EQ(d().userFirstName, "SMITH");
    EXPECT_EQ(d().caller.city, "Springfield, IL         ");  // a whole line keeps its comma
    EXPECT_EQ(d().caller.conferences.str(), "1" + std::string(49, ' '));
    EXPECT_EQ(d().caller.conferenceNumber, 2);
    EXPECT_EQ(d().caller.homePhone, "555-123-4567 ");
}

TEST_F(DropFileReaders, DoorSysQuotedNameKeepsItsComma) {
    start("DOOR.SYS", dropsamples::doorSys({{10, "  \"SMITH, ALICE\"  "}, {20, "NG"}}));
    EXPECT_EQ(d().userName, "SMITH, ALICE");
    // The blanks outside the quotes and the quotes themselves are dropped. The first name then
    // runs up to and including the first blank, so it keeps the comma as well.
    EXPECT_EQ(d().userFirstName, "SMITH, ");
    EXPECT_EQ(d().graphicsMode, 0);
}

TEST_F(DropFileReaders, DoorSysLfLinesAndEmptyLinesStayInPlace) {
    // A BBS that writes LF only, with empty phone and password lines: each empty line is an
    // empty field, never the next line's text.
    std::string lf;
    for (const auto& text : dropsamples::doorSysLines({{12, ""}, {13, ""}, {14, ""}}))
        lf += text + "\n";
    start("DOOR.SYS", lf);
    EXPECT_EQ(d().caller.homePhone, std::string(13, ' '));
    EXPECT_EQ(d().caller.password, std::string(12, ' '));
    EXPECT_EQ(d().caller.securityLevel, 110);
}

TEST_F(DropFileReaders, Pcb14FillsItsFields) {
    start("PCBOARD.SYS", dropsamples::pcb14().bytes());
    EXPECT_EQ(d().bbsType, "PCB14");
    expectLine(2400, 1);
    expectFrame(45);
    EXPECT_EQ(d().displayOn, -1);
    EXPECT_EQ(d().printerOn, 0);
    EXPECT_EQ(d().pageBell, -1);
    EXPECT_EQ(d().callerAlarm, 0);
    EXPECT_EQ(d().sysopNext, 0);
    EXPECT_EQ(d().exitToDos, 0);
    EXPECT_EQ(d().graphicsMode, 1);
    EXPECT_EQ(d().dataBits, 8);
    EXPECT_EQ(d().caller.password, "PASSWORD    ");
    EXPECT_EQ(d().caller.byteLimit, 500);
    EXPECT_EQ(d().userName, "JOHN Q PUBLIC");
    EXPECT_EQ(d().userFirstName, "JOHN");  // PCBOARD.SYS cuts the blank
    EXPECT_EQ(d().nodeNumber, 3);
    EXPECT_EQ(d().caller.lastMessageRead, 12345);
}

struct RecordCase {
    const char* name;
    // A full binary record rather than line changes; text() overwrites characters at a position in
    // the sample.
    dropsamples::Record record;
    int32_t speed;
    int port;
    // 1 when the caller gets colour graphics, 0 for plain text.
    float graphics;
    float dataBits;
};

class Pcb14Fields : public DropFileReaders, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(Pcb14Fields, SpeedsPortAndGraphics) {
    start("PCBOARD.SYS", GetParam().record.bytes());
    expectLine(GetParam().speed, GetParam().port);
    EXPECT_EQ(d().graphicsMode, GetParam().graphics);
    EXPECT_EQ(d().dataBits, GetParam().dataBits);
}

// The port speed sits at 13 and the connect speed at 18. A port speed that is blank or 0 gives way
// to the connect speed, so "    0" with "1200 " opens at 1200. "Local" as connect speed makes the
// call local but leaves port 1, while a port character of "0" or a blank gives speed 1 and port 0.
// Graphics "7" means plain text and also lowers the data bits to 7; "N" leaves them at 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pcb14Fields,
    ::testing::Values(
        RecordCase{"BlankPortSpeedTakesTheConnectSpeed",
                   dropsamples::pcb14().text(13, "     ").text(18, "9600 "), 9600, 1, 1, 8},
        RecordCase{"ZeroPortSpeedTakesTheConnectSpeed",
                   dropsamples::pcb14().text(13, "    0").text(18, "1200 "), 1200, 1, 1, 8},
        RecordCase{"ConnectSpeedLocal", dropsamples::pcb14().text(18, "Local"), 1, 1, 1, 8},
        RecordCase{"PortCharacterZero", dropsamples::pcb14().text(125, "0"), 1, 0, 1, 8},
        RecordCase{"PortCharacterBlank", dropsamples::pcb14().text(125, " "), 1, 0, 1, 8},
        RecordCase{"SecondPort", dropsamples::pcb14().text(125, "2"), 2400, 2, 1, 8},
        RecordCase{"GraphicsSevenIsPlainOnSevenBits", dropsamples::pcb14().text(11, "7"), 2400, 1,
                   0, 7},
        RecordCase{"GraphicsNIsPlainOnEightBits", dropsamples::pcb14().text(11, "N"), 2400, 1, 0,
                   8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropFileReaders, Pcb14SysopFlagAndNameWithoutBlank) {
    start("PCBOARD.SYS",
          dropsamples::pcb14().text(8, "X").text(84, std::string("SYSOP").append(20, ' ')).bytes());
    // The "X" at 8 turns on the exit to DOS and must not also turn on the sysop-next flag checked
    // below it.
    EXPECT_EQ(d().exitToDos, -1);
    EXPECT_EQ(d().sysopNext, 0);
    // "SYSOP" and its 20 blanks make up a 25-character name. The trailing blanks are cut, and with
    // no blank left inside, full name and first name are equal.
    EXPECT_EQ(d().userName, "SYSOP");
    EXPECT_EQ(d().userFirstName, "SYSOP");
}

TEST_F(DropFileReaders, Pcb121OpensComOne) {
    start("PCBOARD.SYS", dropsamples::pcb12().text(8, "N ").bytes(), "PCB121");
    EXPECT_EQ(d().bbsType, "PCB121");
    // The port follows the BBS type here: COM1 for PCB121, COM2 for PCB12 and PCB122.
    expectLine(9600, 1);
    expectFrame(30);  // 1830 seconds: 30 whole minutes
    EXPECT_EQ(d().sysopNext, -1);
    EXPECT_EQ(d().displayOn, -1);
    EXPECT_EQ(d().callerAlarm, -1);
    EXPECT_EQ(d().graphicsMode, 1);
    EXPECT_EQ(d().userName, "MARY ANN JONES");
    EXPECT_EQ(d().userFirstName, "MARY");
    EXPECT_EQ(d().nodeNumber, 0);
}

TEST_F(DropFileReaders, Pcb12WithoutSuffixOpensComTwo) {
    // No command-line word selects plain PCB12; a BBS type set to it reads the same layout.
    prepare("PCBOARD.SYS", dropsamples::pcb12().text(56, "N ").bytes());
    // The reader is called directly, without start-up, so the test has to supply the path and the
    // BBS type itself before the call.
    d().dropFilePath = "PCBOARD.SYS";
    d().bbsType = "PCB12";
    lk::readPcb12Drop("", "");
    expectLine(9600, 2);
    EXPECT_EQ(d().graphicsMode, 0);
}

TEST_F(DropFileReaders, Pcb122LocalSpeed) {
    // "LOCL" takes the place of the four speed characters and makes the call local.
    start("PCBOARD.SYS", dropsamples::pcb12().text(10, "LOCL").bytes(), "PCB122");
    EXPECT_EQ(d().portSpeed, 1);
    EXPECT_EQ(d().commPort, 2);  // the port number stays; a local call never opens it
    EXPECT_FALSE(anyLineTouched());
}

TEST_F(DropFileReaders, DorinfoFillsItsFields) {
    start("DORINFO1.DEF", dropsamples::dorinfo());
    EXPECT_EQ(d().bbsType, "RBBS");
    expectLine(2400, 1);
    expectFrame(45);
    EXPECT_EQ(d().userFirstName, "JANE");
    // DORINFO keeps first and last name on separate lines, 7 and 8; the reader joins them with one
    // blank. That is why the first name has no trailing blank, unlike the one from DOOR.SYS.
    EXPECT_EQ(d().userName, "JANE DOE");
    EXPECT_EQ(d().caller.city, "Salem, OR               ");
    EXPECT_EQ(d().graphicsMode, 1);
    EXPECT_EQ(d().caller.securityLevel, 50);
    EXPECT_EQ(d().dataBits, 8);
    EXPECT_EQ(d().nodeNumber, 1);
    EXPECT_EQ(d().pageBell, 0);
    EXPECT_EQ(d().callerAlarm, 0);
}

struct DorinfoCase {
    const char* name;
    Lines changes;
    int32_t speed;
    int port;
    // Taken from the settings after the speed; 8 when the line gives none.
    float dataBits;
};

class DorinfoLines : public DropFileReaders, public ::testing::WithParamInterface<DorinfoCase> {};

TEST_P(DorinfoLines, SpeedLine) {
    start("DORINFO1.DEF", dropsamples::dorinfo(GetParam().changes));
    expectLine(GetParam().speed, GetParam().port);
    EXPECT_EQ(d().dataBits, GetParam().dataBits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DorinfoLines,
    ::testing::Values(
        DorinfoCase{"ZeroBaudIsLocal", {{5, "0 BAUD,N,8,1"}}, 1, 0, 8},
        DorinfoCase{"SevenEvenFromEightPlacesAfterTheBlank",
                    {{4, "COM2"}, {5, "19200 BAUD,E,7,1"}},
                    19200,
                    2,
                    7},
        // "-R" (an error-correcting connect) moves the data bits on: the settings give them.
        DorinfoCase{"ReliableConnectKeepsItsDataBits", {{5, "9600 BAUD-R,E,7,1"}}, 9600, 1, 7},
        DorinfoCase{"PortWithAColon", {{4, "COM2:"}, {5, "38400 BAUD,N,8,1"}}, 38400, 2, 8},
        // Hosts that write the speed alone: the data bits stay 8.
        DorinfoCase{"BareSpeed", {{5, "57600"}}, 57600, 1, 8},
        DorinfoCase{"BareZeroIsLocal", {{5, "0"}}, 1, 0, 8},
        DorinfoCase{"SettingsWithoutABlank", {{5, "9600,E,7,1"}}, 9600, 1, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropFileReaders, DorinfoOneWordHandle) {
    start("DORINFO1.DEF", dropsamples::dorinfo({{7, "anubis"}, {8, ""}, {9, ""}}));
    EXPECT_EQ(d().userFirstName, "anubis");
    // The joining blank stays even when the last name is empty, so the full name is one character
    // longer than the handle.
    EXPECT_EQ(d().userName, "anubis ");
    EXPECT_EQ(d().caller.city, std::string(24, ' '));
}

TEST_F(DropFileReaders, CallInfoFillsItsFields) {
    start("CALLINFO.BBS", dropsamples::callInfo());
    const auto& c = d().caller;
    EXPECT_EQ(d().bbsType, "WILDCAT");
    expectLine(9600, 1);
    expectFrame(55);
    EXPECT_EQ(d().userName, "JOHN DOE");
    // The name is one line here, as in DOOR.SYS, and the first name keeps the blank that follows
    // it.
    EXPECT_EQ(d().userFirstName, "JOHN ");
    EXPECT_EQ(c.city, "Portland, ME            ");
    EXPECT_EQ(c.securityLevel, 30);
    EXPECT_EQ(d().graphicsMode, 1);
    EXPECT_EQ(c.password, "PASSWD      ");
    EXPECT_EQ(d().userRecordNumber, 12);
    EXPECT_EQ(c.callInfoLine9, 1);
    EXPECT_EQ(c.logonTime, "14:05");
    EXPECT_EQ(c.conferences.str(), "4" + std::string(49, ' '));
    EXPECT_EQ(c.byteLimit, 2048);
    EXPECT_EQ(c.downloadK, 100);
    EXPECT_EQ(c.homePhone, "207-555-0100 ");
    EXPECT_EQ(c.lastDateOn, "01-10-26            ");
    EXPECT_EQ(c.expertFlag, "Y");
    EXPECT_EQ(c.protocol, "Z    ");
    // Nine characters padded to a width of ten.
    EXPECT_EQ(c.callInfoLine21, "TWENTYONE ");
    EXPECT_EQ(c.timesOn, 99);
    EXPECT_EQ(c.pageLength, 24);
    EXPECT_EQ(c.uploadCount, 3);
    EXPECT_EQ(c.downloadCount, 4);
    EXPECT_EQ(d().dataBits, 8);
    EXPECT_EQ(d().nodeNumber, 1);
}

struct CallInfoCase {
    const char* name;
    Lines changes;
    int32_t speed;
    int port;
    float dataBits;
};

class CallInfoLines : public DropFileReaders, public ::testing::WithParamInterface<CallInfoCase> {};

TEST_P(CallInfoLines, SpeedCodePortAndDataBits) {
    start("CALLINFO.BBS", dropsamples::callInfo(GetParam().changes));
    expectLine(GetParam().speed, GetParam().port);
    EXPECT_EQ(d().dataBits, GetParam().dataBits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallInfoLines,
    ::testing::Values(CallInfoCase{"SpeedCodeFourIs19200", {{2, "4"}}, 19200, 1, 8},
                      CallInfoCase{"SpeedCodeOneIs300", {{2, "1"}, {29, "COM2"}}, 300, 2, 8},
                      CallInfoCase{"LocalWhateverTheSpeedCode", {{2, "5"}, {28, "LOCAL"}}, 1, 0, 8},
                      CallInfoCase{"SevenDataBits", {{27, "7"}}, 9600, 1, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// Speeds, minutes and security levels as BBSes really write them, read as BASIC's VAL reads
// them: the leading number, 0 for an empty line or text.
struct NumberRuleCase {
    const char* name;
    const char* file;
    std::string bytes;
    // The speed after the format's own rules have run on the number, such as the CALLINFO.BBS code
    // table or the PCBoard fallback to the connect speed.
    int32_t speed;
    int port;
    int32_t securityLevel;
    float minutes;
};

class NumberRule : public DropFileReaders, public ::testing::WithParamInterface<NumberRuleCase> {};

TEST_P(NumberRule, LeadingNumberOrZero) {
    const NumberRuleCase& c = GetParam();
    start(c.file, c.bytes);
    expectLine(c.speed, c.port);
    EXPECT_EQ(d().caller.securityLevel, c.securityLevel);
    EXPECT_EQ(d().minutesAtEntry, c.minutes);
}

// "38400BPS" gives 38400 and "45 min" gives 45, while "SYSOP" and an empty line give 0. A 0 can
// then take on a meaning of its own: an empty CALLINFO.BBS speed code counts as code 0, which is
// 2400, and "FAST " as a PCBoard port speed counts as 0, so the connect speed " 9600" is used, its
// leading blank skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberRule,
    ::testing::Values(
        NumberRuleCase{"DoorSysSpeedWithUnit", "DOOR.SYS", dropsamples::doorSys({{2, "38400BPS"}}),
                       38400, 2, 110, 60},
        NumberRuleCase{"DoorSysLocalWithEmptySpeed", "DOOR.SYS",
                       dropsamples::doorSys({{1, "COM0:"}, {2, ""}}), 1, 0, 110, 60},
        NumberRuleCase{"DoorSysEmptySecurityAndMinutes", "DOOR.SYS",
                       dropsamples::doorSys({{15, ""}, {19, ""}}), 9600, 2, 0, 0},
        NumberRuleCase{"DoorSysTextSecurityAndMinutes", "DOOR.SYS",
                       dropsamples::doorSys({{15, "SYSOP"}, {19, "45 min"}}), 9600, 2, 0, 45},
        NumberRuleCase{"DorinfoEmptySecurityTextMinutes", "DORINFO1.DEF",
                       dropsamples::dorinfo({{11, ""}, {12, "n/a"}}), 2400, 1, 0, 0},
        NumberRuleCase{"CallInfoEmptySpeedCodeIs2400", "CALLINFO.BBS",
                       dropsamples::callInfo({{2, ""}, {4, "x"}, {5, "20m"}}), 2400, 1, 0, 20},
        NumberRuleCase{"Pcb14TextSpeedTakesTheConnectSpeed", "PCBOARD.SYS",
                       dropsamples::pcb14().text(13, "FAST ").text(18, " 9600").bytes(), 9600, 1, 0,
                       45}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropFileReaders, CallInfoNoviceAndNameWithoutBlank) {
    start("CALLINFO.BBS", dropsamples::callInfo({{1, "ZED"}, {6, "MONO"}, {19, "NOVICE"}}));
    // Without a blank in the name, the whole name is the first name and no blank is added.
    EXPECT_EQ(d().userFirstName, "ZED");
    EXPECT_EQ(d().graphicsMode, 0);
    EXPECT_EQ(d().caller.expertFlag, "N");
}

}  // namespace
