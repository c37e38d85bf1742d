// Drop files the door cannot trust end the run before any port is opened, with exit code 1: a
// missing file with the BBS's message; a short file, a number that does not fit its field, a port
// that names none or the host's user list with a message naming the file and the line.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/dropfile_io.h"
#include "door/startup.h"
#include "tests/door/test_dropfile_samples.h"
#include "tests/door/test_dropfile_world.h"

namespace {

using dropworld::DropWorld;
using dropworld::exitCodeOf;

std::vector<std::string> firstLines(std::vector<std::string> lines, std::size_t n) {
    lines.resize(n);
    return lines;
}

struct BadFile {
    const char* name;
    const char* file;
    std::string bytes;
    const char* options;
    const char* mentions;  // what the message names besides the file
};

class UntrustedDropFiles : public DropWorld, public ::testing::WithParamInterface<BadFile> {};

TEST_P(UntrustedDropFiles, EndTheRunNamingFileAndLine) {
    const BadFile& bad = GetParam();
    prepare(bad.file, bad.bytes, bad.options);
    ::testing::internal::CaptureStderr();
    const int code = exitCodeOf([] { lk::startDoor(); });
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find(bad.file), std::string::npos) << err;
    EXPECT_NE(err.find(bad.mentions), std::string::npos) << err;
    EXPECT_NE(screenText().find(bad.mentions), std::string::npos);
    // The caller's password is no part of any message.
    EXPECT_EQ(err.find("SECRET"), std::string::npos);
    EXPECT_EQ(err.find("PASSWD"), std::string::npos);
    EXPECT_FALSE(anyLineTouched());
    EXPECT_EQ(get(bad.file), bad.bytes);  // nothing written back
}

using dropworld::crlf;
using namespace dropsamples;

INSTANTIATE_TEST_SUITE_P(
    Cases, UntrustedDropFiles,
    ::testing::Values(
        BadFile{"DoorSysOfTwentyLines", "DOOR.SYS", crlf(firstLines(doorSysLines(), 20)), "",
                "line 21"},
        BadFile{"DoorSysTimesOnPast16Bits", "DOOR.SYS", doorSys({{16, "70000"}}), "", "line 16"},
        BadFile{"DoorSysSpeedPast32Bits", "DOOR.SYS", doorSys({{2, "9999999999"}}), "", "line 2"},
        BadFile{"DorinfoOfElevenLines", "DORINFO1.DEF", crlf(firstLines(dorinfoLines(), 11)), "",
                "line 12"},
        BadFile{"CallInfoOfTwentyEightLines", "CALLINFO.BBS", crlf(firstLines(callInfoLines(), 28)),
                "", "line 29"},
        BadFile{"CallInfoUploadsBelow16Bits", "CALLINFO.BBS", callInfo({{25, "-40000"}}), "",
                "line 25"},
        BadFile{"EmptyDoorSys", "DOOR.SYS", "", "", "line 1"},
        BadFile{"Pcb14ShortRecord", "PCBOARD.SYS", pcb14().bytes().substr(0, 100), "", "128"},
        BadFile{"Pcb12ShortRecord", "PCBOARD.SYS", pcb12().bytes().substr(0, 127), "PCB122", "128"},
        BadFile{"DorinfoShapedAsTheGroupList", "DORINFO1.DEF", "wheel:x:10:root\n" + dorinfo(), "",
                "line 1 is a line of the host's user or group list"},
        BadFile{"DoorSysPortThatNamesNone", "DOOR.SYS", doorSys({{1, "MODEM"}}), "",
                "line 1 (port) names no port"},
        BadFile{"Pcb12TimeNotANumber", "PCBOARD.SYS", pcb12().text(76, "\xFF\xFF\xFF\x7F").bytes(),
                "PCB121", "minutes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccountList, OnlyTheShapeOfTheHostsUserAndGroupLists) {
    const struct {
        const char* firstLine;
        bool accountList;
    } cases[] = {
        {"root:x:0:0:root:/root:/bin/bash\nbin:x:1:1::/:/bin/sh\n", true},
        {"wheel:x:10:alice,bob", true},
        {"  \"bob:x:1001:100\"", true},       // as an item: the name a write-back would give back
        {"root:*:19000:0:99999:7:::", true},  // the shadow list
        {"COM1:\r\n9600\r\n", false},
        {"14:05:30:00", false},          // no name can hold only a time
        {"GRAVE BBS: node:1:2", false},  // a name with a blank
        {"user:x::", false},             // no number in the third place
        {"-1 0-1 0  Y 2400 2400", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lk::isAccountList(c.firstLine), c.accountList) << c.firstLine;
}

TEST_F(DropWorld, MissingDropFileEndsWithTheBbsMessage) {
    prepare("DOOR.SYS", dropsamples::doorSys());
    std::filesystem::remove(file("DOOR.SYS"));
    put("GAME.CFG", crlf({"door.sys", "Gravewood BBS", "Sam", "Sysop"}));
    ::testing::internal::CaptureStderr();
    const int code = exitCodeOf([] { lk::startDoor(); });
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, 1);  // the call was not served
    // The path as start-up holds it, upper-cased, in light red on black.
    const std::string message = "Could not find ( DOOR.SYS )!";
    const std::string screen = screenText();
    const std::size_t at = screen.find(message);
    ASSERT_NE(at, std::string::npos) << screen;
    const int row = static_cast<int>(std::count(screen.begin(), screen.begin() + at, '\n'));
    EXPECT_EQ(pcm().screenAttribute(row, 0), 0x0C);
    EXPECT_NE(err.find(message), std::string::npos);
    EXPECT_FALSE(anyLineTouched());
    EXPECT_FALSE(std::filesystem::exists(file("DOOR.SYS")));
}

}  // namespace
