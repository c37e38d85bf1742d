// The DOOR32.SYS reader: its fields, the host's descriptor as the caller's line, the variants real
// hosts write (comm type 0 with any handle, handle -1, LF line ends, a lower-case name), the files
// it refuses, and the shutdown that leaves the BBS's file as it was. Which host line backs COM1
// is seen with the built program (tests/e2e).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "comm/serial.h"
#include "door/doorstate.h"
#include "door/shutdown.h"
#include "tests/door/test_dropfile_world.h"
#include "tests/support/DropFileLines.h"

namespace {

using droplines::door32Lines;
using droplines::Lines;
using dropworld::exitCodeOf;

std::string joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string out;
    for (const auto& line : lines) out += line + end;
    return out;
}

class Door32 : public dropworld::DropWorld {
  protected:
    void SetUp() override {
        DropWorld::SetUp();
        // One end of a socket pair serves as the host's connection because start-up refuses a
        // descriptor that is not open.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, socket_), 0);
    }
    void TearDown() override {
        ::close(socket_[0]);
        ::close(socket_[1]);
        DropWorld::TearDown();
    }
    // The descriptor the host hands over, as line 2 writes it.
    std::string handle() const { return std::to_string(socket_[0]); }

    // -1 names no descriptor, so if SetUp fails before the pair exists, the closes in TearDown
    // fail without hitting descriptor 0.
    int socket_[2] = {-1, -1};
};

TEST_F(Door32, FieldsMapOntoTheCall) {
    start("DOOR32.SYS", droplines::crlf(door32Lines({{2, handle()}})));
    EXPECT_EQ(d().bbsType, "DOOR32");
    EXPECT_EQ(d().userName, "Alice Smith");
    EXPECT_EQ(d().userFirstName, "Alice ");  // the first name keeps its blank, as DOOR.SYS's does
    EXPECT_EQ(d().userRecordNumber, 17);
    EXPECT_EQ(d().caller.securityLevel, 110);
    EXPECT_EQ(d().minutesAtEntry, 60);
    // Counted in minutes from midnight: 720 + 60 = 780, which is 13:00.
    EXPECT_EQ(d().logoffMinute, 720 + 60);  // the manual clock's noon
    EXPECT_EQ(d().minutesLeft, 60);
    EXPECT_EQ(d().graphicsMode, 1);
    EXPECT_EQ(d().nodeNumber, 3);
    EXPECT_EQ(d().boardName, "Lamplight BBS 2.1");
    EXPECT_EQ(d().dataBits, 8);
    // The host's descriptor is the line of COM1 (here the test's in-memory line stands for it).
    EXPECT_EQ(d().commPort, 1);
    EXPECT_EQ(d().portSpeed, 38400);
    EXPECT_TRUE(line(1).dtr());
    EXPECT_EQ(line(1).format().bitsPerSecond, 38400u);
}

TEST_F(Door32, TheVariantsHostsWrite) {
    struct Case {
        const char* what;
        const char* fileName;  // in GAME.CFG line 1 and on the disk
        Lines changes;
        const char* lineEnd;
        int32_t speed;
        float graphics;
    };
    const Case cases[] = {
        // Every call through a drop file has a caller: comm type 0 is one on standard
        // input/output, whatever its handle says (-1, or a host's own descriptor it kept).
        {"comm type 0 with handle 0", "DOOR32.SYS", {{1, "0"}, {2, "0"}}, "\r\n", 38400, 1},
        {"comm type 0 with handle -1", "DOOR32.SYS", {{1, "0"}, {2, "-1"}}, "\n", 38400, 1},
        {"comm type 0, a descriptor not handed over",
         "DOOR32.SYS",
         {{1, "0"}, {2, "987"}, {3, "57600"}},
         "\n",
         57600,
         1},
        {"telnet with handle -1", "DOOR32.SYS", {{2, "-1"}}, "\n", 38400, 1},
        {"telnet on the host's descriptor", "DOOR32.SYS", {{2, handle()}}, "\r\n", 38400, 1},
        {"LF ends its lines", "DOOR32.SYS", {{2, handle()}, {3, "19200"}}, "\n", 19200, 1},
        {"a lower-case name", "door32.sys", {{2, handle()}}, "\r\n", 38400, 1},
        {"serial, no rate given",
         "DOOR32.SYS",
         {{1, "1"}, {2, handle()}, {3, "0"}},
         "\r\n",
         38400,
         1},
        {"ASCII", "DOOR32.SYS", {{1, "0"}, {10, "0"}}, "\r\n", 38400, 0},
        {"RIP shown as ANSI", "DOOR32.SYS", {{1, "0"}, {10, "3"}}, "\n", 38400, 1},
        {"blanks around the fields", "DOOR32.SYS", {{1, " 0 "}, {9, "\t60 "}}, "\r\n", 38400, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file("DOOR32.SYS"));
        start(c.fileName, joined(door32Lines(c.changes), c.lineEnd));
        EXPECT_EQ(d().bbsType, "DOOR32");
        EXPECT_EQ(d().portSpeed, c.speed);
        // The door's port is COM1 whichever host line backs it.
        EXPECT_EQ(d().commPort, 1);
        EXPECT_TRUE(line(1).dtr()) << "the caller's port is open";
        EXPECT_EQ(d().graphicsMode, c.graphics);
        EXPECT_EQ(d().minutesLeft, 60);
        EXPECT_EQ(d().userName, "Alice Smith");
        lk::comClose(1);
    }
}

TEST_F(Door32, FilesItCannotTrustEndTheStart) {
    int closed = 900;
    while (::fcntl(closed, F_GETFD) != -1) ++closed;
    const std::string named = "Drop file ( DOOR32.SYS ) ";
    std::vector<std::string> tenLines = door32Lines();
    tenLines.resize(10);
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    };
    const Case cases[] = {
        {door32Lines({{1, "1"}, {2, std::to_string(closed)}}),
         named + "line 2 (comm handle): descriptor " + std::to_string(closed) + " is not open"},
        {door32Lines({{1, "3"}, {2, handle()}}),
         named + "line 1 (comm type): 3 is not 0 (local), 1 (serial) or 2 (telnet)"},
        {droplines::withChanges(door32Lines(), {{1, "TELNET"}}),
         named + "line 1 (comm type) is not a number"},
        {door32Lines({{9, "sixty"}}), named + "line 9 (minutes left) is not a number"},
        {door32Lines({{9, ""}}), named + "line 9 (minutes left) is not a number"},
        {door32Lines({{8, "99999999999"}}),
         named + "line 8 (security level): 99999999999 does not fit a 32-bit number"},
        {door32Lines({{6, std::string(300, 'A')}}),
         named + "line 6 (real name) is longer than 255 characters"},
        {tenLines, named + "ends after line 10: line 11 (node) is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string bytes = droplines::crlf(c.lines);
        prepare("DOOR32.SYS", bytes);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(exitCodeOf([] { lk::startDoor(); }), 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(anyLineTouched());
        EXPECT_EQ(get("DOOR32.SYS"), bytes);
    }
}

// Hosts never read DOOR32.SYS back: the door's orderly end leaves the BBS's bytes as they were.
TEST_F(Door32, TheShutdownLeavesTheFileAsTheBbsWroteIt) {
    // LF ends and a lower-case name make a rewrite visible, be it with CRLF or under the
    // upper-case name.
    const std::string bytes = joined(door32Lines({{2, handle()}}), "\n");
    start("door32.sys", bytes);
    driveClock(100);
    EXPECT_EQ(exitCodeOf([] { lk::closeDoor(); }), 0);
    EXPECT_EQ(get("door32.sys"), bytes);
    EXPECT_FALSE(std::filesystem::exists(file("door32.sy$")));
    EXPECT_FALSE(std::filesystem::exists(file("DOOR32.SY$")));
    // The farewell with the board name shows that the shutdown got as far as the caller, so the
    // file is unchanged although the door did close.
    EXPECT_NE(line(1).sent().find("Returning you to Lamplight BBS 2.1"), std::string::npos);
}

}  // namespace
