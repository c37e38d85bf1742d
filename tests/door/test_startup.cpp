// Start-up: the command tail and its options, the configuration's four lines, the BBS type, file
// sharing, and the messages of a start that cannot go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "comm/serial.h"
#include "door/doorstate.h"
#include "door/startup.h"
#include "platform/host/console.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/pc.h"
#include "tests/door/test_startup_world.h"
#include "util/fileexists.h"
#include "util/textutil.h"

namespace {

using startupworld::kConfig;
using startupworld::StartupWorld;

// Follows start-up from the raw command tail to a running door or a refused start. The parsing
// functions are first checked alone, against tables of tails and expected fields. The later tests
// put a configuration on disk, hand a tail to build and call startDoor, then read the shared door
// state. Where the start gives up, they compare the exit code, the screen and stderr instead. The
// last tests also replace two DOS interrupts, which has to happen between build and startDoor.
struct TailCase {
    const char* tail;
    const char* configName;
    // The whole option as upper-case text, name and value together; it is not turned into a number
    // here.
    const char* irq;
    const char* addr;
    bool ps2;
    // 0 stands for no locked speed, and also for a value that is missing or no number, as in
    // "LOCKED:fast".
    int32_t locked;
    // LOCAL is also the beginning of LOCAL2. The rows with LOCAL2 therefore expect that type and
    // no stray 2 in the rest, which cutting out the shorter word first would leave.
    const char* type;
    bool network;
    // Compared exactly, blanks included. An option with a value takes the blank after it along, so
    // "XIRQ=7 FOO" leaves "XFOO". A plain word leaves its blank, so "LOCAL DOORSYS" leaves " ".
    const char* leftOver;
};

TEST(CommandTail, NameAndOptions) {
    const TailCase cases[] = {
        {"", "", "", "", false, 0, "", false, ""},
        {"     ", "", "", "", false, 0, "", false, ""},
        {"local", "LOCAL", "", "", false, 0, "", false, ""},
        {"  game.cfg", "GAME.CFG", "", "", false, 0, "", false, ""},
        // The blank that ends the name stays with it when more words follow.
        {"LOCAL x", "LOCAL ", "", "", false, 0, "", false, "X"},
        {"GAME.CFG LOCAL2", "GAME.CFG ", "", "", false, 0, "LOCAL2", false, ""},
        {"GAME.CFG LOCAL", "GAME.CFG ", "", "", false, 0, "LOCAL", false, ""},
        // Later in the table wins, whatever the order on the line.
        {"GAME.CFG LOCAL DOORSYS", "GAME.CFG ", "", "", false, 0, "DOORSYS", false, " "},
        {"GAME.CFG DOORSYS LOCAL", "GAME.CFG ", "", "", false, 0, "DOORSYS", false, " "},
        {"GAME.CFG LOCAL2 LOCAL", "GAME.CFG ", "", "", false, 0, "LOCAL2", false, " "},
        {"GAME.CFG WILDCAT RBBS", "GAME.CFG ", "", "", false, 0, "WILDCAT", false, " "},
        {"GAME.CFG PCB122 PCB121", "GAME.CFG ", "", "", false, 0, "PCB122", false, " "},
        {"GAME.CFG LOCKED:19200", "GAME.CFG ", "", "", false, 19200, "", false, ""},
        {"GAME.CFG LOCKED:38400 LOCAL2", "GAME.CFG ", "", "", false, 38400, "LOCAL2", false, ""},
        {"GAME.CFG LOCKED: LOCAL", "GAME.CFG ", "", "", false, 0, "LOCAL", false, ""},
        {"GAME.CFG LOCKED:", "GAME.CFG ", "", "", false, 0, "", false, ""},
        {"GAME.CFG LOCKED:fast", "GAME.CFG ", "", "", false, 0, "", false, ""},
        {"GAME.CFG irq=5 addr=&h2e8", "GAME.CFG ", "IRQ=5", "ADDR=&H2E8", false, 0, "", false, ""},
        {"GAME.CFG IRQ=5", "GAME.CFG ", "IRQ=5", "", false, 0, "", false, ""},
        {"GAME.CFG PS2 NETWORK", "GAME.CFG ", "", "", true, 0, "", true, " "},
        // Options need not stand alone; unknown words are left over and ignored.
        {"GAME.CFG XIRQ=7 FOO", "GAME.CFG ", "IRQ=7", "", false, 0, "", false, "XFOO"},
    };
    for (const TailCase& c : cases) {
        // All rows share the same assertions, so a failure would not tell its row without this.
        SCOPED_TRACE(c.tail);
        lk::CommandLine line = lk::parseCommandTail(c.tail);
        EXPECT_EQ(line.configName, c.configName);
        EXPECT_EQ(line.irqOption, c.irq);
        EXPECT_EQ(line.addrOption, c.addr);
        EXPECT_EQ(line.ps2, c.ps2);
        EXPECT_EQ(line.lockedSpeed, c.locked);
        EXPECT_EQ(line.bbsType, c.type);
        EXPECT_EQ(line.network, c.network);
        EXPECT_EQ(line.leftOver, c.leftOver);
    }
}

TEST(CommandTail, DropFileUtf8AndDoor32) {
    struct Case {
        const char* tail;
        const char* dropFile;
        // Tells "DROPFILE=" with nothing after it from no option at all; dropFile is empty in both
        // cases.
        bool given;
        const char* type;
        bool utf8;
        std::vector<std::string> ignored;
    };
    const Case cases[] = {
        // The path as typed: its case, its slashes, and no option read inside it.
        {"GAME.CFG DROPFILE=/bbs/Local2/door32.sys", "/bbs/Local2/door32.sys", true, "", false, {}},
        {"game.cfg dropfile=C:\\BBS\\node1\\Door.Sys local2",
         "C:\\BBS\\node1\\Door.Sys",
         true,
         "LOCAL2",
         false,
         {}},
        // A path with blanks, in double quotes.
        {"GAME.CFG UTF8 DROPFILE=\"/srv/my bbs/door32.sys\" DOOR32",
         "/srv/my bbs/door32.sys",
         true,
         "DOOR32",
         true,
         {}},
        {"GAME.CFG DROPFILE=", "", true, "", false, {}},
        {"GAME.CFG utf8 door32", "", false, "DOOR32", true, {}},
        {"GAME.CFG DOORSYS DOOR32", "", false, "DOOR32", false, {}},
        // Whatever is left once every option is cut out is named, word by word.
        {"GAME.CFG FOO LOCAL  BAR XIRQ=7", "", false, "LOCAL", false, {"FOO", "BAR", "X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        const lk::CommandLine line = lk::parseCommandTail(c.tail);
        // The same in every row, also for "game.cfg": the name is put in upper case and keeps its
        // closing blank, while the drop file's path stays as typed.
        EXPECT_EQ(line.configName, "GAME.CFG ");
        EXPECT_EQ(line.dropFile, c.dropFile);
        EXPECT_EQ(line.dropFileGiven, c.given);
        EXPECT_EQ(line.bbsType, c.type);
        EXPECT_EQ(line.utf8, c.utf8);
        // Two blanks in a row must not yield an empty word, and the X of "XIRQ=7" is named alone,
        // because IRQ=7 was cut out of it.
        EXPECT_EQ(lk::ignoredWords(line.leftOver), c.ignored);
    }
}

// The rules have an order. "DORINFO" counts anywhere in the path, directories included, and goes
// before DOOR.SYS, so C:\DORINFO\DOOR.SYS gives RBBS. A name that fits no rule, or an empty one,
// falls back to PCB14.
TEST(CommandTail, BbsTypeFromTheDropFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\PCB\\PCBOARD.SYS", "PCB14"},
        {"C:\\BBS\\DOOR.SYS", "DOORSYS"},
        {"C:\\WC\\CALLINFO.BBS", "WILDCAT"},
        {"C:\\RBBS\\DORINFO1.DEF", "RBBS"},
        {"DORINFO2.DEF", "RBBS"},
        {"C:\\DORINFO\\DOOR.SYS", "RBBS"},
        {"C:\\BBS\\USERS.DAT", "PCB14"},
        {"", "PCB14"},
        // Any case, as DROPFILE= gives it; DOOR32.SYS before every other rule.
        {"/bbs/node1/door32.sys", "DOOR32"},
        {"C:\\DORINFO\\Door32.Sys", "DOOR32"},
        {"/bbs/node1/door.sys", "DOORSYS"},
        {"/bbs/dorinfo2.def", "RBBS"},
    };
    for (auto [path, type] : cases) EXPECT_EQ(lk::bbsTypeForDropFile(path), type) << path;
}

TEST(Helpers, TrimBlanksTakesOnlyCharacter32) {
    EXPECT_EQ(lk::trimBlanks("  JOHN SMITH  "), "JOHN SMITH");
    EXPECT_EQ(lk::trimBlanks("    "), "");
    EXPECT_EQ(lk::trimBlanks(""), "");
    // The blank before the carriage return stays as well, since it is not the last character.
    EXPECT_EQ(lk::trimBlanks("\tX \r"), "\tX \r");
}

// Adds nothing to StartupWorld; it gives these tests their own suite name.
class Startup : public StartupWorld {};

TEST_F(Startup, FileExistsCountsOnlyNotFoundAsMissing) {
    put("THERE.TXT", "x");
    // A directory counts as present. A configuration name that is really a directory therefore
    // passes this check and fails only when it is opened.
    std::filesystem::create_directory(file("SUBDIR"));
    // Present is -1 and missing is 0, so a caller must not compare the result with 1.
    EXPECT_EQ(lk::fileExists("THERE.TXT"), -1);
    EXPECT_EQ(lk::fileExists("there.txt"), -1);
    EXPECT_EQ(lk::fileExists("SUBDIR"), -1);
    EXPECT_EQ(lk::fileExists("MISSING.TXT"), 0);
    // A path through a directory that does not exist is DOS error 3: counted as present.
    EXPECT_EQ(lk::fileExists("NODIR\\MISSING.TXT"), -1);
}

struct FailureCase {
    const char* tail;
    const char* message;
    // True where the two example lines must follow the message, false where they must not appear.
    bool examples;
};

// LOCAL as the only word is taken for the configuration's name and gets its own message. In "LOCAL
// x" the name is "LOCAL " with its blank, no longer equal to LOCAL, so it is looked up as a file.
// That blank is also why the message shows two blanks before the bracket.
TEST_F(Startup, StartsThatCannotGoOnSayWhyAndExitWithOne) {
    const FailureCase cases[] = {
        {"", "No configuration file given!", true},
        {"    ", "No configuration file given!", true},
        {"LOCAL", "Must still include a configuration file for local mode use!", true},
        {"local", "Must still include a configuration file for local mode use!", true},
        {"LOCAL x", "Configuration file ( LOCAL  ) not found!", false},
        {"missing.cfg LOCAL2", "Configuration file ( MISSING.CFG  ) not found!", false},
        {"MISSING.CFG", "Configuration file ( MISSING.CFG ) not found!", false},
    };
    const std::string example1 = "Example: DOOR DOORCONF.CFG        (for local or remote use)";
    const std::string example2 = "         DOOR DOORCONF.CFG LOCAL  (for local mode use)";
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.tail);
        // Built anew for each row, because the tail is handed over here.
        build(pc::Adapter::Vga, c.tail);
        startupworld::Ending end = run([] { lk::startDoor(); });
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.code, 1);
        // attributeOf gives -1 for text that is on no row, so this also proves that the whole
        // message stands on one row.
        EXPECT_EQ(attributeOf(c.message), 0x0C);  // light red on black
        EXPECT_NE(end.err.find(c.message), std::string::npos);
        if (c.examples) {
            EXPECT_EQ(attributeOf(example1), 0x0E);  // yellow on black
            EXPECT_EQ(attributeOf(example2), 0x0E);
            // Together with the next check this fixes three rows in a row: the message, the first
            // example, the second example.
            EXPECT_EQ(rowWith(example2), rowWith(example1) + 1);
            EXPECT_EQ(rowWith(example1), rowWith(c.message) + 1);
        } else {
            EXPECT_EQ(rowWith("Example:"), -1);
        }
        // No caller's name means that the start ended before a drop file was read.
        EXPECT_TRUE(lk::door().userName.empty());
    }
}

// A configuration that is there but cannot give its four lines ends the start before the door.
TEST_F(Startup, UnreadableConfigurationEndsTheStartWithItsName) {
    // Three lines, one short of the four the door needs.
    put("SHORT.CFG", "C:\\DOOR.SYS\r\nLamplight BBS\r\nAda\r\n");
    // It exists as far as fileExists can tell, so the start gets as far as opening it.
    std::filesystem::create_directory(file("DIR.CFG"));
    const std::pair<const char*, const char*> cases[] = {
        {"SHORT.CFG LOCAL2", "Configuration file ( SHORT.CFG  ) has fewer than 4 lines!"},
        {"DIR.CFG LOCAL2", "Configuration file ( DIR.CFG  ) cannot be opened: "},
    };
    for (auto [tail, message] : cases) {
        SCOPED_TRACE(tail);
        build(pc::Adapter::Vga, tail);
        startupworld::Ending end = run([] { lk::startDoor(); });
        EXPECT_EQ(end.code, 1);
        EXPECT_EQ(attributeOf(message), 0x0C);
        EXPECT_NE(end.err.find(message), std::string::npos);
        // A refused start must not leave the configuration open under its file number.
        EXPECT_FALSE(pc::files::isOpen(lk::configFileNumber()));
        EXPECT_TRUE(lk::door().userName.empty());
    }
}

TEST_F(Startup, LocalTwoStartsTheDoorAndLeavesLineFiveNext) {
    put("GAME.CFG",
        "c:\\bbs\\dorinfo1.def\r\nLamplight BBS, Node 2\r\nAda\r\nSysop\r\nline five\r\n");
    build(pc::Adapter::Vga, "game.cfg local2");
    lk::startDoor();
    const lk::DoorState& d = lk::door();
    EXPECT_EQ(d.dropFilePath, "C:\\BBS\\DORINFO1.DEF");
    EXPECT_EQ(d.boardName, "Lamplight BBS, Node 2");
    EXPECT_EQ(d.sysopFirstName, "Ada");
    EXPECT_EQ(d.sysopLastName, "Sysop");
    // The name DORINFO1.DEF alone would give RBBS; the type on the command line goes before it.
    // The test puts no such drop file on disk, and LOCAL2 starts without one.
    EXPECT_EQ(d.bbsType, "LOCAL2");
    EXPECT_EQ(d.videoSegment, 0xB800);
    EXPECT_EQ(d.activeWindow, 1);
    EXPECT_EQ(d.defaultForeground, 11);
    EXPECT_EQ(d.keyboardTimeout, 300);
    EXPECT_EQ(d.moreInputMode, -1);
    EXPECT_EQ(d.inputEchoMask, "");
    EXPECT_EQ(d.fileNotFoundText, "File not found - Please report to sysop!");
    // Characters 1 to 255, which makes 255 of them; 0 is left out. The size is asserted first
    // because front and back need a string that is not empty.
    ASSERT_EQ(d.allowedChars.size(), 255u);
    EXPECT_EQ(static_cast<uint8_t>(d.allowedChars.front()), 1);
    // Where char is signed, character 255 would compare as -1 without the cast.
    EXPECT_EQ(static_cast<uint8_t>(d.allowedChars.back()), 255);
    EXPECT_EQ(d.allAllowedChars, d.allowedChars);
    EXPECT_EQ(d.timeAdjustment, 0);
    EXPECT_EQ(d.lockedSpeed, 0);
    EXPECT_EQ(d.portSpeed, 1);
    // The configuration stays open after the four lines, so the game can read its own lines from
    // the same file number. Closing or rewinding it in startDoor would break that.
    EXPECT_EQ(pc::files::lineInput(lk::configFileNumber()), "line five");
}

TEST_F(Startup, MonochromeAdapterMovesTheScreenToB000) {
    put("GAME.CFG", kConfig);
    build(pc::Adapter::Monochrome, "GAME.CFG LOCAL2");
    lk::startDoor();
    // Monochrome text memory begins at segment B000h, colour text memory at B800h.
    EXPECT_EQ(lk::door().videoSegment, 0xB000);
}

TEST_F(Startup, OptionsReachTheDoorAndTheDriver) {
    struct Case {
        const char* tail;
        int32_t locked;
        // COM3 shows whether PS2 reached the driver: 3E8h is the usual PC address, 3220h the one
        // on a PS/2.
        uint16_t com3Base;
    } cases[] = {
        {"GAME.CFG LOCAL2", 0, 0x3E8},
        {"GAME.CFG LOCKED:19200 LOCAL2", 19200, 0x3E8},
        {"GAME.CFG PS2 LOCAL2 LOCKED:115200", 115200, 0x3220},
    };
    // The last row names LOCKED: after the type, so the options must be found in either order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        put("GAME.CFG", kConfig);
        build(pc::Adapter::Vga, c.tail);
        lk::startDoor();
        EXPECT_EQ(lk::door().lockedSpeed, c.locked);
        EXPECT_EQ(lk::door().bbsType, "LOCAL2");
        uint16_t base = 0;
        // The call fills this in too, but only the base is compared.
        int16_t irq = 0;
        lk::comGetPortAddress(3, base, irq);
        EXPECT_EQ(base, c.com3Base);
    }
}

// A sysop at the terminal reads the message there; a stderr of another device (a host's log)
// still gets it, one plain line each.
TEST_F(Startup, WithATerminalTheMessageStaysOnTheScreen) {
    build(pc::Adapter::Vga, "");
    // The console draws into the sink until the machine goes, after this test's locals.
    auto drawn = std::make_shared<std::string>();
    pcm().console().setOutputSink([drawn](std::string_view bytes) { *drawn += bytes; });
    startupworld::Ending end = run([] { lk::startDoor(); });
    EXPECT_EQ(end.code, 1);
    EXPECT_GE(rowWith("No configuration file given!"), 0);
    EXPECT_EQ(end.err.rfind("No configuration file given!\n", 0), 0u) << end.err;
}

// The drop file's name picks the reader; with no drop file there the reader ends the start,
// and the type it was handed to stays behind.
TEST_F(Startup, DropFileNameChoosesTheReader) {
    const std::pair<const char*, const char*> cases[] = {
        {"c:\\bbs\\dorinfo1.def", "RBBS"}, {"C:\\WC\\CALLINFO.BBS", "WILDCAT"},
        {"DOOR.SYS", "DOORSYS"},           {"C:\\BBS\\USERS.DAT", "PCB14"},
        {"door32.sys", "DOOR32"},
    };
    for (auto [dropFile, type] : cases) {
        SCOPED_TRACE(dropFile);
        // Only the configuration is written, never the drop file it names, so each reader is
        // chosen and then finds nothing to read.
        put("GAME.CFG", std::string(dropFile) + "\r\nBoard\r\nAda\r\nSysop\r\n");
        build(pc::Adapter::Vga, "GAME.CFG");
        ::testing::internal::CaptureStderr();
        // Accepts any exception, because only the end of the start matters here and not how a
        // reader reports it. The capture around it keeps the readers' messages out of the test
        // output.
        EXPECT_ANY_THROW(lk::startDoor());
        ::testing::internal::GetCapturedStderr();
        // Still readable after the throw, because the type is stored before the reader runs.
        EXPECT_EQ(lk::door().bbsType, type);
    }
}

// DROPFILE= names the drop file of this run; line 1 of the configuration is then passed over. The
// messages name the path as the sysop gave it.
TEST_F(Startup, DropFileOptionTakesThePlaceOfLineOne) {
    put("GAME.CFG", kConfig);
    // With the directory there, only the file is missing. A missing directory would be DOS error
    // 3, which fileExists counts as present.
    std::filesystem::create_directory(file("node7"));
    build(pc::Adapter::Vga, "GAME.CFG DROPFILE=node7/Door.Sys");
    startupworld::Ending end = run([] { lk::startDoor(); });
    EXPECT_EQ(end.code, 1);
    EXPECT_EQ(lk::door().dropFilePath, "node7/Door.Sys");
    EXPECT_EQ(lk::door().bbsType, "DOORSYS");
    EXPECT_NE(end.err.find("Could not find ( node7/Door.Sys )!"), std::string::npos) << end.err;

    // A host placeholder that came out empty reads no drop file at all, line 1's least of all.
    put("PCBOARD.SYS", std::string(128, ' '));
    build(pc::Adapter::Vga, "GAME.CFG DROPFILE=");
    end = run([] { lk::startDoor(); });
    EXPECT_EQ(end.code, 1);
    EXPECT_NE(end.err.find("The DROPFILE= option names no drop file!"), std::string::npos)
        << end.err;
    // The same 128 blanks as before, so the start wrote nothing to this file.
    EXPECT_EQ(get("PCBOARD.SYS"), std::string(128, ' '));
}

TEST_F(Startup, WordsThatAreNoOptionAreNamedAsIgnored) {
    put("GAME.CFG", kConfig);
    build(pc::Adapter::Vga, "GAME.CFG LOCAL2 NOTWORK foo");
    startupworld::Ending end = run([] { lk::startDoor(); });
    // Unknown words only earn a notice; startDoor returns and the door is running.
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(lk::door().bbsType, "LOCAL2");
    // Compares all of stderr: one line a word, in the order typed, in upper case even for "foo",
    // and nothing else.
    EXPECT_EQ(end.err,
              "The command line's \"NOTWORK\" is no option and no drop-file type: ignored\n"
              "The command line's \"FOO\" is no option and no drop-file type: ignored\n");
}

// File sharing: SHARE answers on int 2Fh, the DOS version on 21h/30h, the retry setting on
// 21h/440Bh; the test stands in for DOS on those three and passes the rest on.
class FileSharing : public StartupWorld {
  protected:
    // Call it after build and before startDoor. Each handler keeps the vector it found, so calls
    // it does not answer still reach the handler installed before it.
    void hookDos(bool shareThere, uint8_t dosMajor) {
        pc::FarPtr old2f = pc::getVector(0x2F);
        // Captures by value, because the handler runs long after hookDos has returned and its
        // parameters are gone.
        pc::setVector(0x2F, pc::registerHandler("test SHARE", [=](pc::Regs& r) {
                          // AX=1000h asks whether SHARE is installed; FFh in AL means yes, 00h
                          // means no.
                          if (r.ax == 0x1000)
                              r.setAl(shareThere ? 0xFF : 0x00);
                          else
                              pc::callFar(old2f, r);
                      }));
        pc::FarPtr old21 = pc::getVector(0x21);
        pc::setVector(0x21, pc::registerHandler("test DOS", [=, this](pc::Regs& r) {
                          if (r.ah() == 0x30) {
                              // A major number such as 6 fills AL and leaves AH at 0, so the door
                              // sees version 6.0.
                              r.ax = dosMajor;  // AL major, AH minor
                          } else if (r.ax == 0x440B) {
                              // DX carries the number of retries and CX the delay count, so the
                              // pair holds them in that order.
                              retry = {r.dx, r.cx};
                              r.succeed();
                          } else {
                              pc::callFar(old21, r);
                          }
                      }));
    }
    // Empty until the door sets a retry, which keeps "never asked" apart from a setting of 0.
    std::optional<std::pair<uint16_t, uint16_t>> retry;
};

// Either NETWORK or a loaded SHARE turns network mode on, but only SHARE brings the retry setting.
// Under DOS 2 the answer from SHARE does not count, so the last row expects mode 0 and no retry.
TEST_F(FileSharing, NetworkModeAndTheRetrySetting) {
    struct Case {
        bool share;
        uint8_t major;
        const char* tail;
        float networkMode;
        bool retrySet;
    } cases[] = {
        {false, 6, "GAME.CFG LOCAL2", 0, false}, {false, 6, "GAME.CFG LOCAL2 NETWORK", 1, false},
        {true, 6, "GAME.CFG LOCAL2", 1, true},   {true, 6, "GAME.CFG NETWORK LOCAL2", 1, true},
        {true, 2, "GAME.CFG LOCAL2", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail + std::string(c.share ? " with SHARE" : " without SHARE"));
        put("GAME.CFG", kConfig);
        build(pc::Adapter::Vga, c.tail);
        // A setting from the row before would otherwise pass for one made in this row.
        retry.reset();
        hookDos(c.share, c.major);
        lk::startDoor();
        EXPECT_EQ(lk::door().networkMode, c.networkMode);
        EXPECT_EQ(retry.has_value(), c.retrySet);
        // Reading an empty optional is undefined, and the check above does not stop the test when
        // it fails.
        if (retry) {
            EXPECT_EQ(retry->first, 5);   // retries
            EXPECT_EQ(retry->second, 2);  // delay count
        }
    }
}

}  // namespace
