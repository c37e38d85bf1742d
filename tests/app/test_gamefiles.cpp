// The welcome counter in "open.fil" and the game's lines of the configuration file.
#include <gtest/gtest.h>

#include <limits>

#include "app/gameconfig.h"
#include "app/welcomecounter.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

// Drives the welcome counter and the configuration readers on real files in a fresh test world,
// and the number rules on lines built in memory. The counter tests store a value, advance it once,
// then look at the screen name returned, the bytes left and whether a side file remains. The
// configuration tests pass readGameLines' result to settingsFrom, which takes the numbers or
// throws a FileError, while settingsWarnings only notes odd but accepted counts.
class GameFiles : public testworld::TestWorld {};

TEST_F(GameFiles, WelcomeCounterSteps) {
    struct Case {
        std::string stored;
        const char* screen;
        std::string after;
    };
    // The rows fit one rule: only a stored 0 picks open0.ans, and the new value is the old one
    // plus 1, held to at most 1. So -1 becomes 0, 0 becomes 1, and 5 becomes 1.
    const Case cases[] = {
        {" 0 \r\n", "open0.ans", " 1 \r\n"}, {" 1 \r\n", "open1.ans", " 1 \r\n"},
        {" 5 \r\n", "open1.ans", " 1 \r\n"}, {"-1 \r\n", "open1.ans", " 0 \r\n"},
        {" 0", "open0.ans", " 1 \r\n"},  // no line end
    };
    for (const Case& c : cases) {
        put("open.fil", c.stored);
        EXPECT_EQ(gh::advanceWelcomeCounter(), c.screen) << c.stored;
        EXPECT_EQ(get("open.fil"), c.after) << c.stored;
        EXPECT_FALSE(std::filesystem::exists(file(gh::kCounterSideFile)));
    }
}

TEST_F(GameFiles, ACounterThatCannotBeReplacedLeavesNoSideFile) {
    put("open.fil", " 0 \r\n");
    // Read permission stays, so the counter can still be read and the refusal concerns replacing
    // it.
    std::filesystem::permissions(
        file("open.fil"), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    try {
        gh::advanceWelcomeCounter();
        ADD_FAILURE() << "a read-only counter replaced";
    } catch (const pc::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Permission denied: open.fil");
    }
    EXPECT_EQ(get("open.fil"), " 0 \r\n");
    EXPECT_FALSE(std::filesystem::exists(file(gh::kCounterSideFile)));
}

TEST_F(GameFiles, WelcomeCounterMissingOrEmpty) {
    for (bool exists : {false, true}) {
        // remove() does not throw when the file is absent, so the first pass tests a missing file
        // and the second an empty one.
        std::filesystem::remove(file("open.fil"));
        if (exists) put("open.fil", "");
        try {
            gh::advanceWelcomeCounter();
            ADD_FAILURE() << "no error";
        } catch (const pc::FileError& e) {
            EXPECT_EQ(e.message(), exists ? "Input past end of file" : "File not found");
        }
        // Nothing was written: a failed read never costs the counter.
        EXPECT_EQ(std::filesystem::exists(file("open.fil")), exists);
    }
}

TEST_F(GameFiles, ConfigurationLinesFiveToEight) {
    put("GAME.CFG",
        "C:\\BBS\\DOOR.SYS\r\nBoard\r\nAnn\r\nLee\r\nanything, at all\r\n1 0\r\n"
        "-7 (unused)\r\n 12 cases\r\n");
    int f = pc::files::freeFile();
    pc::files::open(f, "GAME.CFG", pc::FileMode::Input);
    // The reader takes the next four lines from wherever the file stands, so the first four must
    // be read off before it is called.
    for (int i = 0; i < 4; ++i) pc::files::lineInput(f);
    gh::GameLines lines = gh::readGameLines(f);
    pc::files::close(f);
    EXPECT_EQ(lines.line5, "anything, at all");
    gh::GameSettings s = gh::settingsFrom(lines);
    EXPECT_EQ(s.userCount, 10);  // "1 0": blanks inside a number are skipped
    EXPECT_EQ(s.lineSeven, -7);
    EXPECT_EQ(s.casesPerDay, 12);
}

// A number line that holds no number would read as 0 and delete a night's cases: it is refused,
// and so is a count no game can mean. Numbers written as such stay as the rule reads them.
TEST(GameConfig, NumberLinesMustStartWithAUsableNumber) {
    struct Case {
        gh::GameLines lines;
        // Compared with the start of the message only, so a row may stop once the line number and
        // the held text are settled.
        const char* refusal;  // "" when taken
        float userCount, casesPerDay;
    };
    // On a refusal the two numbers are not looked at. Among the rows taken, " 1 2 players" gives
    // 12 because blanks are skipped and reading stops at the letters, "&H0C" is hexadecimal 12, "
    // .5" stays a fraction, and 1e300 is held at the largest float.
    const Case cases[] = {
        {{"", "12", "1", "five"},
         "GAME.CFG line 8 holds \"five\", no number: it should hold the number of cases made each "
         "day (0 to 100)",
         0,
         0},
        {{"", "l2", "1", "5"},
         "GAME.CFG line 6 holds \"l2\", no number: it should hold the number of user.mdr records "
         "scanned for today's players (0 or more)",
         0,
         0},
        {{"", "12", "x", "5"},
         "GAME.CFG line 7 holds \"x\", no number: it should hold a number (it is not used)",
         0,
         0},
        {{"", "12", "1", ""}, "GAME.CFG line 8 holds \"\", no number", 0, 0},
        {{"", "12", "1", "-"}, "GAME.CFG line 8 holds \"-\", no number", 0, 0},
        {{"", "12", "1", "&Hx"}, "GAME.CFG line 8 holds \"&Hx\", no number", 0, 0},
        {{"", "12", "1", "1e9"},
         "GAME.CFG line 8 holds \"1e9\": it should hold the number of cases made each day (0 to "
         "100)",
         0,
         0},
        {{"", "12", "1", "101"}, "GAME.CFG line 8 holds \"101\": it should", 0, 0},
        {{"", "-3", "1", "5"}, "GAME.CFG line 6 holds \"-3\": it should", 0, 0},
        {{"", "12", "1", "-1"}, "GAME.CFG line 8 holds \"-1\": it should", 0, 0},
        {{"", "12", "1", "\x1b[2Jfive"}, "GAME.CFG line 8 holds \"^[[2Jfive\", no number", 0, 0},
        {{"", " 1 2 players", "1", "100"}, "", 12, 100},
        {{"", "\t+3", "1", "0"}, "", 3, 0},
        {{"", "&H0C", "&O7", " .5"}, "", 12, 0.5},
        {{"", "0", "-1", "9 cases"}, "", 0, 9},
        {{"", "1e300", "-1e300", "1"}, "", std::numeric_limits<float>::max(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.line6 + " / " + c.lines.line7 + " / " + c.lines.line8);
        try {
            const gh::GameSettings s = gh::settingsFrom(c.lines, "GAME.CFG");
            // Reached only when nothing was thrown, so a row that expects a refusal fails here.
            EXPECT_STREQ(c.refusal, "") << "taken";
            EXPECT_EQ(s.userCount, c.userCount);
            EXPECT_EQ(s.casesPerDay, c.casesPerDay);
        } catch (const pc::FileError& e) {
            // An empty text is a prefix of any message, so without this check a row meant to be
            // taken would pass even when refused.
            ASSERT_NE(std::string(c.refusal), "") << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(c.refusal, 0), 0u) << e.what();
        }
    }
}

TEST(GameConfig, CaseCountsTakenButSeldomMeantAreNoted) {
    // Only casesPerDay changes from the defaults, so the notes counted below come from that one
    // setting.
    auto notes = [](float cases) {
        gh::GameSettings s;
        s.casesPerDay = cases;
        return gh::settingsWarnings(s, "GAME.CFG");
    };
    EXPECT_TRUE(notes(1).empty());
    EXPECT_TRUE(notes(9).empty());
    ASSERT_EQ(notes(0).size(), 1u);
    EXPECT_EQ(notes(0)[0],
              "GAME.CFG line 8: no cases a day: yesterday's cases are deleted and none are made");
    ASSERT_EQ(notes(12).size(), 1u);
    EXPECT_EQ(notes(12)[0],
              "GAME.CFG line 8: 12 cases a day: a case's files are named by its last digit (case "
              "10 is case0.mas), so no more than 10 are kept");
    // The note starts at 10, the first count with a two-digit case number; 9 gives none.
    EXPECT_EQ(notes(10).size(), 1u);
}

TEST_F(GameFiles, ConfigurationWithSevenLinesIsInputPastEnd) {
    put("GAME.CFG", "a\r\nb\r\nc\r\nd\r\ne\r\n5\r\n1\r\n");
    int f = pc::files::freeFile();
    pc::files::open(f, "GAME.CFG", pc::FileMode::Input);
    // Four of the seven lines go here, which leaves three for a reader that needs four.
    for (int i = 0; i < 4; ++i) pc::files::lineInput(f);
    try {
        gh::readGameLines(f);
        ADD_FAILURE() << "no error";
    } catch (const pc::FileError& e) {
        EXPECT_EQ(e.message(), "Input past end of file");
    }
    // The throw skips any close of f, so the file is closed here before the test ends.
    pc::files::closeAll();
}

TEST(GameConfig, WriterPutsCrLfAfterEveryLine) {
    gh::ConfigFile c{"C:\\BBS\\NODE1\\DOOR.SYS", "Board", "Ann", "Lee", {"Game", "12", "1", "9"}};
    EXPECT_EQ(gh::configFileBytes(c),
              "C:\\BBS\\NODE1\\DOOR.SYS\r\nBoard\r\nAnn\r\nLee\r\nGame\r\n12\r\n1\r\n9\r\n");
}

}  // namespace

namespace {

TEST_F(GameFiles, TheCounterFileIsNeverMissing) {
    // Whatever DOS call the rewrite makes, "open.fil" is there with the old or the new value,
    // so a run cut short at any point cannot lose the counter.
    put("open.fil", " 0 \r\n");
    std::vector<std::string> seen;
    pc::FarPtr dos = pc::getVector(0x21);
    // The handler stands in front of the DOS interrupt 0x21: it notes the file's content before
    // each call, then passes the registers to the saved handler so that the call still takes
    // place.
    pc::setVector(0x21, pc::registerHandler("counter watch", [&, dos](pc::Regs& r) {
                      seen.push_back(get("open.fil"));
                      pc::callFar(dos, r);
                  }));
    EXPECT_EQ(gh::advanceWelcomeCounter(), "open0.ans");
    // The old vector goes back before the checks, because the handler refers to the local `seen`
    // and must not be called once the test has returned.
    pc::setVector(0x21, dos);
    // With no call seen, the loop below would pass without checking anything.
    ASSERT_FALSE(seen.empty());
    for (const std::string& s : seen) EXPECT_TRUE(s == " 0 \r\n" || s == " 1 \r\n") << s;
    // Each snapshot is taken before its call, so the state after the last call is checked
    // separately here.
    EXPECT_EQ(get("open.fil"), " 1 \r\n");
}

}  // namespace
