// The welcome counter in "open.fil" and the game's lines of the configuration file.
#include <gtest/gtest.h>

#include "app/gameconfig.h"
#include "app/welcomecounter.h"
#include "platform/runtime/BasicFile.h"
#include "platform/runtime/FileError.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

class GameFiles : public testworld::TestWorld {};

TEST_F(GameFiles, WelcomeCounterSteps) {
    struct Case {
        std::string stored;
        const char* screen;
        std::string after;
    };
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
        "x\r\n 12 cases\r\n");
    int f = pc::files::freeFile();
    pc::files::open(f, "GAME.CFG", pc::FileMode::Input);
    for (int i = 0; i < 4; ++i) pc::files::lineInput(f);
    gh::GameLines lines = gh::readGameLines(f);
    pc::files::close(f);
    EXPECT_EQ(lines.line5, "anything, at all");
    gh::GameSettings s = gh::settingsFrom(lines);
    EXPECT_EQ(s.userCount, 10);  // "1 0": blanks inside a number are skipped
    EXPECT_EQ(s.lineSeven, 0);
    EXPECT_EQ(s.casesPerDay, 12);
}

TEST_F(GameFiles, ConfigurationWithSevenLinesIsInputPastEnd) {
    put("GAME.CFG", "a\r\nb\r\nc\r\nd\r\ne\r\n5\r\n1\r\n");
    int f = pc::files::freeFile();
    pc::files::open(f, "GAME.CFG", pc::FileMode::Input);
    for (int i = 0; i < 4; ++i) pc::files::lineInput(f);
    try {
        gh::readGameLines(f);
        ADD_FAILURE() << "no error";
    } catch (const pc::FileError& e) {
        EXPECT_EQ(e.message(), "Input past end of file");
    }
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
    pc::setVector(0x21, pc::registerHandler("counter watch", [&, dos](pc::Regs& r) {
                      seen.push_back(get("open.fil"));
                      pc::callFar(dos, r);
                  }));
    EXPECT_EQ(gh::advanceWelcomeCounter(), "open0.ans");
    pc::setVector(0x21, dos);
    ASSERT_FALSE(seen.empty());
    for (const std::string& s : seen) EXPECT_TRUE(s == " 0 \r\n" || s == " 1 \r\n") << s;
    EXPECT_EQ(get("open.fil"), " 1 \r\n");
}

}  // namespace
