// Each write-back by bytes against what the BBS wrote: the fields the call changed, the lines
// carried as the BBS wrote them, and the file replaced whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#include "door/dropfile_io.h"
#include "door/dropfiles.h"
#include "door/shutdown.h"
#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "tests/door/test_dropfile_samples.h"
#include "tests/door/test_dropfile_world.h"

namespace {

using dropsamples::Lines;
using dropworld::crlf;

// Each test here follows one order: start() has the door read a drop file, the test then alters
// the door's state or the clock, and a write-back runs against the file on disk. The added half
// minute costs the caller nothing in the whole minutes counted: 20 minutes on is 1230 seconds, and
// a call with 30 minutes left still shows 10.
class WriteBack : public dropworld::DropWorld {
  protected:
    // The caller has been on for this many minutes (and half a minute more, clear of the tick
    // that reads a whole minute a little early) when the door ends.
    void minutesOn(int minutes) { clock().advanceSeconds(60.0 * minutes + 30); }
};

// Expectations are built by patching the BBS's own bytes, so a write-back that disturbs a field it
// does not own fails as surely as one that writes a wrong value.
TEST_F(WriteBack, Pcb14ChatCreditSwitchesAndFlags) {
    // A record with bytes after it (an extended PCBOARD.SYS): only record 1's fields change.
    const std::string bbs = dropsamples::pcb14().text(125, "0").bytes() + "EXTENDED PART";
    start("PCBOARD.SYS", bbs);
    d().timeAdjustment = 10;  // ten minutes of chat
    d().displayOn = 0;
    d().pageBell = 0;
    d().callerAlarm = -1;
    d().sysopNext = -1;
    d().exitToDos = -1;
    d().caller.lastMessageRead = 23456;
    lk::writeBackPcb14();

    // Starting from a full copy makes the final comparison cover every byte, the tail after the
    // record included.
    std::string expected = bbs;
    // Four two-byte switches fill offsets 0 to 7, a 0 being padded with a blank and -1 taking both
    // bytes. The one-byte flag follows at offset 8. With sysopNext and exitToDos both -1, the "X"
    // of exitToDos is the one written.
    expected.replace(0, 9, "0 0 0 -1X");  // the switches, then "X" over "N"
    // The adjustment set above is 10 and the field is expected to hold 17, so the write-back does
    // not simply store timeAdjustment here.
    const int16_t credit = 17;
    // Numbers in the record are raw binary, not text: two bytes at offset 78 here, four at 121
    // below.
    std::memcpy(&expected[78], &credit, 2);
    const int32_t lastRead = 23456;
    std::memcpy(&expected[121], &lastRead, 4);
    EXPECT_EQ(get("PCBOARD.SYS"), expected);
    // The side file must be gone once the write-back has succeeded, or the BBS would find a stray
    // file beside its own.
    EXPECT_FALSE(std::filesystem::exists(file("PCBOARD.SY$")));
}

// One pair of door flags with the text each layout must hold at offset 8: a single byte in the
// first, two bytes padded with a blank in the second.
struct FlagCase {
    float sysopNext, exitToDos;
    char pcb14;
    const char* pcb12;
};

class SysopFlag : public WriteBack, public ::testing::WithParamInterface<FlagCase> {};

// The same state goes through both writers, so the two layouts cannot drift apart in how they rank
// the flags.
TEST_P(SysopFlag, BothLayouts) {
    const FlagCase& c = GetParam();
    // "Q" is no flag the door writes, so finding it afterwards proves the byte was left alone and
    // not rewritten with a default.
    start("PCBOARD.SYS", dropsamples::pcb14().text(125, "0").text(8, "Q").bytes());
    d().sysopNext = c.sysopNext;
    d().exitToDos = c.exitToDos;
    lk::writeBackPcb14();
    EXPECT_EQ(get("PCBOARD.SYS")[8], c.pcb14);

    // Only the file on disk is swapped; the door does not read it again, so the flags set above
    // still stand for the second writer.
    put("PCBOARD.SYS", dropsamples::pcb12().text(8, "QQ").bytes());
    d().bbsType = "PCB122";
    lk::writeBackPcb12();
    EXPECT_EQ(get("PCBOARD.SYS").substr(8, 2), c.pcb12);
}

// exitToDos outranks sysopNext: with both at -1 the result is "X", not "N". Zero for both blanks
// the field, which differs from leaving it: {0, 0} turns "Q" into a blank, while the unknown value
// 1 keeps "Q".
INSTANTIATE_TEST_SUITE_P(Cases, SysopFlag,
                         ::testing::Values(FlagCase{0, 0, ' ', "  "}, FlagCase{-1, 0, 'N', "N "},
                                           FlagCase{0, -1, 'X', "X "}, FlagCase{-1, -1, 'X', "X "},
                                           // A value the door does not know leaves the BBS's.
                                           FlagCase{1, 0, 'Q', "QQ"}));

TEST_F(WriteBack, Pcb12OutOfTimeWritesTheAdjustmentOnly) {
    const std::string bbs = dropsamples::pcb12().text(10, "LOCL").bytes();
    start("PCBOARD.SYS", bbs, "PCB122");
    // Staying on past the limit must count as zero minutes, not as minus 15, which would reach the
    // file as negative seconds.
    minutesOn(45);  // 30 minutes were left
    d().timeAdjustment = 2;
    lk::writeBackPcb12();

    std::string expected = bbs;
    // Ten bytes: the switches -1, 0, 0 and -1 at two bytes each, then two blanks because neither
    // sysopNext nor exitToDos is set.
    expected.replace(0, 10, "-10 0 -1  ");
    // The time field is minutes left times 60 plus the adjustment as it stands: 0 * 60 + 2 = 2.
    // The adjustment itself is not multiplied by 60.
    const float seconds = 2;
    std::memcpy(&expected[76], &seconds, 4);
    EXPECT_EQ(get("PCBOARD.SYS"), expected);
    // The test only moves the clock, so this zero shows that the write-back works out the minutes
    // afresh and stores them in the door's state.
    EXPECT_EQ(d().minutesLeft, 0);
}

// Of 30 minutes 20 are used, so 10 remain and the field holds 10 * 60 = 600 as a four-byte float.
// The type given here is PCB121 where the test above gives PCB122; both go through writeBackPcb12.
TEST_F(WriteBack, Pcb12SecondsLeft) {
    start("PCBOARD.SYS", dropsamples::pcb12().text(10, "LOCL").bytes(), "PCB121");
    minutesOn(20);
    lk::writeBackPcb12();
    float seconds = 0;
    std::memcpy(&seconds, get("PCBOARD.SYS").data() + 76, 4);
    EXPECT_EQ(seconds, 600);
    EXPECT_EQ(d().minutesLeft, 10);
}

TEST_F(WriteBack, DoorSysLineByLine) {
    start("DOOR.SYS", dropsamples::doorSys({{1, "COM0:"}}));
    minutesOn(15);
    d().printerOn = -1;
    lk::writeBackDoorSys();
    // Numbers come back with a blank on each side and short text is padded to its field, the city
    // to 24 characters for instance. After 15 minutes the time stands twice, as 2700 seconds and
    // as 45 minutes, and the two must agree.
    const std::string expected =
        "COM0:\r\n"
        " 9600 \r\n"
        " 8 \r\n"
        " 3 \r\n"
        "N\r\n"
        "Y\r\nY\r\nY\r\nN\r\n"
        "ALICE SMITH\r\n"
        "Springfield, IL         \r\n"
        "555-123-4567 \r\n"
        "555-765-4321 \r\n"
        "SECRET      \r\n"
        " 110 \r\n"
        " 42 \r\n"
        "01-14-26            \r\n"
        " 2700 \r\n"
        " 45 \r\n"
        "GR\r\n"
        " 24 \r\n"
        "Y\r\n" +
        ("1" + std::string(49, ' ') + "\r\n") +
        " 2 \r\n"
        "12-31-26  \r\n"
        " 17 \r\n"
        "Z    \r\n"
        " 5 \r\n"
        " 7 \r\n"
        " 250 \r\n"
        " 1000 \r\n";
    EXPECT_EQ(get("DOOR.SYS"), expected);
    EXPECT_FALSE(std::filesystem::exists(file("DOOR.SY$")));
}

struct GraphicsCase {
    const char* dataBitsLine;
    float graphicsMode;
    const char* line20;
};

class DoorSysLine20 : public WriteBack, public ::testing::WithParamInterface<GraphicsCase> {};

TEST_P(DoorSysLine20, ByGraphicsAndDataBits) {
    start("DOOR.SYS", dropsamples::doorSys({{1, "COM0:"}, {3, GetParam().dataBitsLine}}));
    d().graphicsMode = GetParam().graphicsMode;
    d().callerChoseGraphics = true;  // as a door that lets the caller pick the graphics
    lk::writeBackDoorSys();
    const auto lines = droplines::splitCrlf(get("DOOR.SYS"));
    // An assertion that stops the test, because the indexing below would run past the end of a
    // shorter result.
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[19], GetParam().line20);
    EXPECT_EQ(lines[20], " 24 ");  // the page length stays on line 21
}

// Any graphics mode other than 0 in these cases gives "GR". With mode 0 the data bits decide: "7"
// gives "7E", while "8" and "5" both give "NG".
INSTANTIATE_TEST_SUITE_P(Cases, DoorSysLine20,
                         ::testing::Values(GraphicsCase{"8", 1, "GR"}, GraphicsCase{"7", 0, "7E"},
                                           GraphicsCase{"8", 0, "NG"},
                                           // Modes beyond 0 and 1 still give the line.
                                           GraphicsCase{"8", 3, "GR"}, GraphicsCase{"5", 0, "NG"}));

TEST_F(WriteBack, DoorSysKeepsTheLinesAfter31) {
    // A 52-line file in LF: the door's 31 lines are written fresh, the BBS's later lines stay.
    std::string lf;
    // Ending the lines in LF alone also checks the conversion: the result is split at CR LF and
    // must still come to 52 lines.
    for (const auto& text :
         dropsamples::doorSysLines({{1, "COM0:"}, {32, "10/05/78"}, {33, "C:\\BBS\\"}, {52, "1"}}))
        lf += text + "\n";
    start("DOOR.SYS", lf);
    lk::writeBackDoorSys();
    const auto lines = droplines::splitCrlf(get("DOOR.SYS"));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[30], " 1000 ");
    EXPECT_EQ(lines[31], "10/05/78");
    EXPECT_EQ(lines[32], "C:\\BBS\\");
    // An empty line among the later ones has to survive, since dropping it would shift every line
    // after it.
    EXPECT_EQ(lines[33], "");
    EXPECT_EQ(lines[51], "1");
}

TEST_F(WriteBack, CallInfoLineByLine) {
    start("CALLINFO.BBS", dropsamples::callInfo({{11, "ELEVEN, AS WRITTEN"}, {28, "LOCAL"}}));
    minutesOn(15);
    lk::writeBackCallInfo();
    const std::string expected =
        "JOHN DOE\r\n"
        " 3 \r\n"
        "Portland, ME            \r\n"
        " 30 \r\n"
        " 40 \r\n"
        "COLOR\r\n"
        "PASSWD      \r\n"
        " 12 \r\n"
        " 1 \r\n"
        "14:05\r\n"
        "ELEVEN, AS WRITTEN\r\n" +
        ("4" + std::string(49, ' ') + "\r\n") +
        " 0 \r\n"
        " 0 \r\n"
        " 2048 \r\n"
        " 100 \r\n"
        "207-555-0100 \r\n"
        "01-10-26            \r\n"
        "EXPERT\r\n"
        "Z    \r\n"
        "TWENTYONE \r\n"
        " 99 \r\n"
        " 24 \r\n"
        " 0 \r\n"
        " 3 \r\n"
        " 4 \r\n"
        " 8\r\n"
        "LOCAL\r\n"
        "COM1\r\n"
        "LINE 30\r\n"
        "LINE 31\r\n";
    EXPECT_EQ(get("CALLINFO.BBS"), expected);
}

TEST_F(WriteBack, CallInfoRemoteNoviceSevenBitsAndEveryLaterLine) {
    Lines changes = {{28, "LOCAL"}, {27, "7"}, {6, "MONO"}, {19, "NOVICE"}};
    // The run goes well past the sample's 31 lines, so a writer that stopped at a fixed count
    // would be caught.
    for (int n = 30; n <= 45; ++n) changes[n] = "KEPT " + std::to_string(n);
    start("CALLINFO.BBS", dropsamples::callInfo(changes));
    d().portSpeed = 19200;  // as a remote call would end
    lk::writeBackCallInfo();
    const auto lines = droplines::splitCrlf(get("CALLINFO.BBS"));
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(lines[5], "MONO");
    EXPECT_EQ(lines[18], "NOVICE");
    EXPECT_EQ(lines[26], " 7");
    EXPECT_EQ(lines[27], "REMOTE");
    for (int n = 30; n <= 45; ++n) EXPECT_EQ(lines[n - 1], "KEPT " + std::to_string(n));
}

TEST_F(WriteBack, DorinfoKeepsItsLinesAndReformatsNumbers) {
    std::string lf;
    for (const auto& text : dropsamples::dorinfoLines({{5, "0 BAUD,N,8,1"}, {6, "0"}, {10, "1"}}))
        lf += text + "\n";
    start("DORINFO1.DEF", lf);
    minutesOn(5);
    d().caller.securityLevel = 60;
    lk::writeBackDorinfo();
    const std::string expected =
        "GRAVE BBS\r\n"
        "SAM\r\n"
        "SYSOP\r\n"
        "COM1\r\n"
        "0 BAUD,N,8,1\r\n"
        " 0 \r\n"
        "JANE\r\n"
        "DOE\r\n"
        "Salem, OR               \r\n"
        " 1 \r\n"
        " 60 \r\n"
        " 40 \r\n";
    EXPECT_EQ(get("DORINFO1.DEF"), expected);
}

// A file the reader takes (64 KB at most) can grow past that when given back (CR LF for LF,
// fields at their full width): it is then left as the BBS wrote it, never written over the limit
// the next start would refuse.
TEST_F(WriteBack, NothingIsGivenBackOverTheReadersLimit) {
    // The formats made of text lines, each with its own writer, share one growth check.
    const struct {
        const char* file;
        std::vector<std::string> lines;
        void (*writeBack)();
    } formats[] = {
        {"DOOR.SYS", dropsamples::doorSysLines({{1, "COM0:"}}), lk::writeBackDoorSys},
        {"DORINFO1.DEF", dropsamples::dorinfoLines({{5, "0 BAUD,N,8,1"}}), lk::writeBackDorinfo},
        {"CALLINFO.BBS", dropsamples::callInfoLines({{28, "LOCAL"}}), lk::writeBackCallInfo},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.file);
        std::string lf;
        for (const auto& text : f.lines) lf += text + "\n";
        while (lf.size() < 65000) lf += "KEPT LINE\n";  // a BBS's own lines after the door's
        // The file is still under 65536 bytes here, so the reader accepts it. Written back, each
        // of its more than 6,000 filler lines gains a CR, which alone carries it past the limit.
        start(f.file, lf);
        try {
            f.writeBack();
            // Reached only when the write-back did not throw; the size is reported to show how far
            // over it went.
            ADD_FAILURE() << "written back: " << get(f.file).size() << " bytes";
        } catch (const lk::DropFileFault& fault) {
            EXPECT_NE(std::string(fault.what()).find("no drop file is over 65536 bytes"),
                      std::string::npos)
                << fault.what();
            // The fault itself must say the file was left alone; the comparison after the handler
            // confirms it by bytes.
            EXPECT_FALSE(fault.fileChanged());
        }
        EXPECT_EQ(get(f.file), lf);
    }
}

TEST_F(WriteBack, ShrunkOrVanishedFileIsLeftAsItIs) {
    start("DOOR.SYS", dropsamples::doorSys({{1, "COM0:"}}));
    const std::string shrunk = crlf({"COM0:", "0", "8"});
    put("DOOR.SYS", shrunk);
    // The file is looked at again when the call ends, not trusted to be what start-up read: three
    // lines cannot be merged with 31, so the write-back gives up.
    EXPECT_THROW(lk::writeBackDoorSys(), lk::DropFileFault);
    EXPECT_EQ(get("DOOR.SYS"), shrunk);

    std::filesystem::remove(file("DOOR.SYS"));
    // Only the failure is required here, not its type. The checks below matter more: a file the
    // BBS has removed must not be created again.
    EXPECT_ANY_THROW(lk::writeBackDoorSys());
    EXPECT_FALSE(std::filesystem::exists(file("DOOR.SYS")));
    EXPECT_FALSE(std::filesystem::exists(file("DOOR.SY$")));
}

// The whole call as the BBS meets it: start-up, the maintenance run forcing ANSI for its own
// screens, 15 minutes on, the shutdown. What the BBS finds in its file, and the exit code.
struct HostCase {
    // Also steers the test: "fifo" and "read-only directory" are compared by text in the body, so
    // renaming either case changes what it does.
    const char* name;
    const char* dropName;  // as GAME.CFG line 1 names it
    const char* bbsFile;   // where the BBS's own file lives
    std::string bytes;     // what the BBS wrote
    int exitCode;
    std::string expected;      // the BBS's file afterwards
    // Left empty it is found in any output, so such a case checks nothing about stderr.
    const char* message = "";  // on stderr
    int64_t diskRoom = -1;     // bytes the disk takes during the shutdown
};

// What DOOR.SYS holds after the 15 minutes that HostFiles lets pass: 2700 seconds and 45 minutes.
// A different stay there means new numbers here.
std::vector<std::string> doorSysBackLines() {
    return {"COM0:",
            " 9600 ",
            " 8 ",
            " 3 ",
            "N",
            "Y",
            "N",
            "Y",
            "N",
            "ALICE SMITH",
            "Springfield, IL         ",
            "555-123-4567 ",
            "555-765-4321 ",
            "SECRET      ",
            " 110 ",
            " 42 ",
            "01-14-26            ",
            " 2700 ",
            " 45 ",
            "GR",
            " 24 ",
            "Y",
            "1" + std::string(49, ' '),
            " 2 ",
            "12-31-26  ",
            " 17 ",
            "Z    ",
            " 5 ",
            " 7 ",
            " 250 ",
            " 1000 "};
}

// DOOR.SYS as the write-back gives it after the call, with the lines a case expects changed.
std::string doorSysBack(const Lines& changes = {}) {
    // Changes are keyed by line number counted from 1, as in the samples, so a case can hand the
    // same entry to both.
    return crlf(droplines::withChanges(doorSysBackLines(), changes));
}

std::string callInfoBack(const Lines& changes) {
    return crlf(droplines::withChanges({"JOHN DOE",     " 3 ",           "Portland, ME            ",
                                        " 30 ",         " 40 ",          "COLOR",
                                        "PASSWD      ", " 12 ",          " 1 ",
                                        "14:05",        "ELEVEN",        "4" + std::string(49, ' '),
                                        " 0 ",          " 0 ",           " 2048 ",
                                        " 100 ",        "207-555-0100 ", "01-10-26            ",
                                        "EXPERT",       "Z    ",         "TWENTYONE ",
                                        " 99 ",         " 24 ",          " 0 ",
                                        " 3 ",          " 4 ",           " 8",
                                        "LOCAL",        "COM1",          "LINE 30",
                                        "LINE 31"},
                                       changes));
}

// A text file of the shape of the host's user list, 44 lines.
std::string passwdShaped() {
    std::string text;
    // The first line reads "user0:x:1000:1000:User 0:/home/user0:/bin/sh". With 44 lines the file
    // is longer than the CALLINFO.BBS sample, so a refusal there cannot be put down to missing
    // lines.
    for (int i = 0; i < 44; ++i)
        text += "user" + std::to_string(i) + ":x:" + std::to_string(1000 + i) + ":" +
                std::to_string(1000 + i) + ":User " + std::to_string(i) + ":/home/user" +
                std::to_string(i) + ":/bin/sh\n";
    return text;
}

const std::string kLocalDoorSys = dropsamples::doorSys({{1, "COM0:"}});
// One character more than the 24 the city is padded to: cutting at the field width would lose the
// final "W".
const std::string kCity25 = "Llanfair-on-the-Marshes W";  // 25 characters: real files have them

class HostFiles : public WriteBack, public ::testing::WithParamInterface<HostCase> {};

// Start-up and shutdown run in one piece. Whatever the outcome, the BBS's file must be either the
// complete new version or its old bytes, with the link still a link and no side file left.
TEST_P(HostFiles, TheBbsFindsItsFileWholeOrAsItWas) {
    const HostCase& c = GetParam();
    const bool fifo = std::string(c.name) == "fifo";
    if (std::string(c.name) == "read-only directory" && geteuid() == 0)
        GTEST_SKIP() << "root writes in any directory";
    std::filesystem::create_directories(file(c.bbsFile).parent_path());
    prepare(c.dropName, "");
    // The name has to be free: mkfifo and create_symlink both fail on one that is already taken.
    std::filesystem::remove(file(c.dropName));
    if (fifo) {
        ASSERT_EQ(::mkfifo(file(c.bbsFile).c_str(), 0666), 0);
    } else {
        put(c.bbsFile, c.bytes);
        // Set explicitly because the umask may have narrowed the mode. In the read-only directory
        // case the file itself must stay writable.
        std::filesystem::permissions(file(c.bbsFile), std::filesystem::perms(0666));
    }
    // A relative link is resolved from the directory that holds it, here dir_, so the target is
    // expressed relative to that.
    if (std::string(c.dropName) != c.bbsFile)
        std::filesystem::create_symlink(std::filesystem::relative(file(c.bbsFile), dir_),
                                        file(c.dropName));
    const std::filesystem::path node = file(c.bbsFile).parent_path();
    // Has to come after the file is made, as nothing can be created in the directory from here on,
    // a side file included.
    if (std::string(c.name) == "read-only directory")
        std::filesystem::permissions(node, std::filesystem::perms(0555));

    ::testing::internal::CaptureStderr();
    // A refused drop file ends the run inside startDoor, so the steps after it are then skipped
    // and the code is start-up's own.
    const int code = dropworld::exitCodeOf([&] {
        lk::startDoor();
        // callerChoseGraphics is not set, so this must not leak into the file: "NG" and "MONO"
        // callers get their own line back.
        if (d().graphicsMode == 0) d().graphicsMode = 1;  // as the maintenance run does
        minutesOn(15);
        // Applied after start-up so that only the shutdown meets the full disk. With room for 100
        // bytes the new file does not fit, the old one stays, and the exit code is still 0.
        pcm().dos().limitDiskSpace(c.diskRoom);
        driveClock(1);
        lk::closeDoor();
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Restored before any check, for every case, so that the test directory can be removed
    // afterwards.
    std::filesystem::permissions(node, std::filesystem::perms(0755));

    EXPECT_EQ(code, c.exitCode) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // A fifo is checked by its kind only; opening one to read with no writer on the other end
    // would block the test.
    if (fifo) {
        EXPECT_TRUE(std::filesystem::is_fifo(file(c.bbsFile)));
    } else {
        EXPECT_EQ(get(c.bbsFile), c.expected);
    }
    if (std::string(c.dropName) != c.bbsFile) {
        EXPECT_TRUE(std::filesystem::is_symlink(file(c.dropName)));
    }
    // Searches the whole tree, since with a link the side file could be left beside the link or
    // beside its target.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
        EXPECT_EQ(e.path().string().find('$'), std::string::npos) << e.path();  // no side file
}

// Exit code 1 belongs to files refused at start-up, and those must keep their bytes. Code 0 covers
// finished calls, among them the full disk, where the failure is reported but does not change the
// code.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostFiles,
    ::testing::Values(
        HostCase{"plain file", "DOOR.SYS", "DOOR.SYS", kLocalDoorSys, 0, doorSysBack()},
        // Sysops link each node's drop file: the link stays, its target is replaced.
        HostCase{"symlink", "DOOR.SYS", "bbs/node1/DOOR.SYS", kLocalDoorSys, 0, doorSysBack()},
        // A file the door may write in a directory it may not: rewritten in place.
        HostCase{"read-only directory", "node/DOOR.SYS", "node/DOOR.SYS", kLocalDoorSys, 0,
                 doorSysBack()},
        HostCase{"disk full", "DOOR.SYS", "DOOR.SYS", kLocalDoorSys, 0, kLocalDoorSys, "Disk full",
                 100},
        HostCase{"long city", "DOOR.SYS", "DOOR.SYS",
                 dropsamples::doorSys({{1, "COM0:"}, {11, kCity25}}), 0,
                 doorSysBack({{11, kCity25}})},
        HostCase{"item line", "DOOR.SYS", "DOOR.SYS",
                 dropsamples::doorSys({{1, "COM0:"}, {23, "1,2,3,4,5,6,7"}}), 0,
                 doorSysBack({{23, "1,2,3,4,5,6,7"}})},
        HostCase{"NG caller", "DOOR.SYS", "DOOR.SYS",
                 dropsamples::doorSys({{1, "COM0:"}, {20, "NG"}}), 0, doorSysBack({{20, "NG"}})},
        HostCase{"MONO caller", "CALLINFO.BBS", "CALLINFO.BBS",
                 dropsamples::callInfo({{6, "MONO"}, {28, "LOCAL"}}), 0,
                 callInfoBack({{6, "MONO"}})},
        HostCase{"passwd-shaped file", "CALLINFO.BBS", "CALLINFO.BBS", passwdShaped(), 1,
                 passwdShaped(), "CALLINFO.BBS ) line 1 is a line of the host's user"},
        HostCase{"passwd-shaped PCBOARD.SYS", "PCBOARD.SYS", "PCBOARD.SYS", passwdShaped(), 1,
                 passwdShaped(), "PCBOARD.SYS ) line 1 is a line of the host's user"},
        // Read by the number rule, and given back as the BBS wrote it.
        HostCase{"speed with its unit", "DOOR.SYS", "DOOR.SYS",
                 dropsamples::doorSys({{1, "COM0:"}, {2, "38400BPS"}}), 0,
                 doorSysBack({{2, "38400BPS"}})},
        HostCase{"empty speed", "DOOR.SYS", "DOOR.SYS",
                 dropsamples::doorSys({{1, "COM0:"}, {2, ""}}), 0, doorSysBack({{2, ""}})},
        HostCase{"port not a port", "DOOR.SYS", "DOOR.SYS", dropsamples::doorSys({{1, "COMX:"}}), 1,
                 dropsamples::doorSys({{1, "COMX:"}}), "line 1 (port) names no port"},
        HostCase{"larger than any drop file", "DOOR.SYS", "DOOR.SYS",
                 kLocalDoorSys + std::string(70000, 'x'), 1,
                 kLocalDoorSys + std::string(70000, 'x'), "no drop file is over 65536 bytes"},
        HostCase{"fifo", "DOOR.SYS", "DOOR.SYS", "", 1, "", "Not a regular file"}),
    [](const ::testing::TestParamInfo<HostCase>& info) {
        // Test names may hold only letters, digits and underscores, so "NG caller" becomes
        // "NG_caller". Names must still differ after that replacement.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The last character of the extension becomes "$"; a name without an extension gets ".$$$" added.
TEST(SideFileName, BesideTheDropFile) {
    EXPECT_EQ(lk::sideFileName("C:\\PCB\\PCBOARD.SYS"), "C:\\PCB\\PCBOARD.SY$");
    EXPECT_EQ(lk::sideFileName("/bbs/node1/DORINFO1.DEF"), "/bbs/node1/DORINFO1.DE$");
    EXPECT_EQ(lk::sideFileName("DROPFILE"), "DROPFILE.$$$");
    // The dot in a directory name is not an extension: only the part after the last slash counts.
    EXPECT_EQ(lk::sideFileName("..\\NODE.2\\DROP"), "..\\NODE.2\\DROP.$$$");
    // A name already ending in "$" would otherwise map to itself, and the side file would be the
    // drop file.
    EXPECT_EQ(lk::sideFileName("DOOR.SY$"), "DOOR.SY#");
}

}  // namespace
