// The whole maintenance run in this process, local (LOCAL2), on a scratch game directory.
#include <gtest/gtest.h>

#include "app/casegenerator.h"
#include "app/gameconfig.h"
#include "app/ghupgrd.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/pc.h"
#include "testlayouts.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Builds one 101-byte record, NUL-filled at first. Each replace covers as many bytes as its text
// has, so the length stays 101: name from 0, stamp at 40 to 49, filler at 50 to 69, daily fields
// at 70 to 80, filler at 81 to 100. An empty stamp leaves ten NULs, and a nine-character one
// leaves byte 49 NUL.
std::string player(const std::string& name, const std::string& stamp) {
    std::string b(gh::kUserRecordLength, '\0');
    b.replace(0, name.size(), name);
    if (!stamp.empty()) b.replace(40, stamp.size(), stamp);
    b.replace(50, 20, "carried-through-5069");
    b.replace(70, 11, "9  3 12 14 ");
    b.replace(81, 20, "carried-through-8100");
    return b;
}

// Fixture for runs on a scratch directory: writeGame lays out the files, then run(), or a test's
// own build and RunUpgrade, works on them. The three using names and writeGame must stay public,
// because the captureless functions in the table of broken files call them through an Upgrade&.
class Upgrade : public testworld::TestWorld {
  public:
    using TestWorld::file;
    using TestWorld::get;
    using TestWorld::put;

    // The manual clock's day is 01-15-2026.
    void writeGame(const std::string& userCount, const std::string& casesPerDay) {
        gh::ConfigFile cfg{"C:\\BBS\\NODE1\\DOOR.SYS",
                           "Test Board",
                           "Ann",
                           "Lee",
                           {"Gravewood Hall", userCount, "1", casesPerDay}};
        put("GAME.CFG", gh::configFileBytes(cfg));
        put("murder1.leg", gh::layoutBytes(testlayouts::gridMansion(12)));
        put("open.fil", " 1 \r\n");
        put("open0.ans", "\x1b[1;33mFIRST SCREEN\r\n");
        put("open1.ans", "\x1b[1;36mDAILY SCREEN\r\n");
        put("Daily.fil", "Daily news\r\n");
        // A record's number is its place here, from 1. Only Alma (1) and Gus (7) carry the clock's
        // day in the form MM-DD-YYYY; the five between each miss it in another way.
        users_ = player("Alma", "01-15-2026") + player("Bert", "01-14-2026") + player("Cora", "") +
                 player("Dale", "1-15-2026") + player("Emil", "01-15-2025") +
                 player("Fern", "          ") + player("Gus", "01-15-2026");
        put("user.mdr", users_);
        // Yesterday's cases and copies.
        for (const char* old : {"case1.mas", "case3.mas", "case1.2", "cord1.mas", "cord1.2"})
            put(old, "old\r\n");
    }

  protected:
    void clearDir() {
        // The paths are gathered before anything is removed, since it is unspecified whether a
        // directory_iterator notices entries deleted while it is still walking.
        std::vector<fs::path> entries;
        for (auto& entry : fs::directory_iterator(dir_)) entries.push_back(entry.path());
        for (auto& p : entries) fs::remove_all(p);
    }

    // The run ends by throwing ProcessExit, whose code is returned. A plain return from RunUpgrade
    // gives -1, so a test that expects 0 fails on it. Other exceptions, pc::FileError among them,
    // pass through to the caller.
    int run() {
        build(pc::Adapter::Vga, "GAME.CFG LOCAL2");
        try {
            gh::RunUpgrade();
        } catch (const pc::ProcessExit& e) {
            return e.code;
        }
        return -1;
    }

    bool screenShows(const std::string& text) {
        // Rows count from 0 here, so screenRow(21) elsewhere is the screen's row 22.
        for (int row = 0; row < 25; ++row)
            if (pcm().screenRow(row).find(text) != std::string::npos) return true;
        return false;
    }

    std::string users_;
};

TEST_F(Upgrade, TodaysPlayersGetTheirCopies) {
    writeGame("10", "2");
    // Every file the run puts in place, in order, seen on int 21h: each is written under a side
    // name and renamed to its own.
    std::vector<std::string> created;
    // run() is not used here: the spy has to be hooked in after the machine is built and before
    // RunUpgrade starts.
    build(pc::Adapter::Vga, "GAME.CFG LOCAL2");
    pc::FarPtr dos = pc::getVector(0x21);
    pc::setVector(
        0x21, pc::registerHandler("rename spy", [&created, dos](pc::Regs& r) {
            // DOS function 56h renames a file, with the new name as a NUL-terminated string at
            // ES:DI. It is noted before the call is passed on.
            if (r.ah() == 0x56)
                created.emplace_back(reinterpret_cast<const char*>(pc::memoryAt(r.es, r.di)));
            // Without this call to the previous handler no DOS request would be served, renames or
            // otherwise.
            pc::callFar(dos, r);
        }));
    int code = -1;
    try {
        gh::RunUpgrade();
    } catch (const pc::ProcessExit& e) {
        code = e.code;
    }
    ASSERT_EQ(code, 0);
    std::vector<std::string> copies;
    for (const std::string& path : created) {
        const std::string name = path.substr(path.find_last_of("\\/") + 1);  // a true name
        // Keeps names that start with "c" and are not day files. What is left shows the order:
        // player by player, within a player case by case, and "case" before "cord".
        if (!name.ends_with(".mas") && name.rfind("c", 0) == 0) copies.push_back(name);
    }
    EXPECT_EQ(copies, (std::vector<std::string>{"case1.1", "cord1.1", "case2.1", "cord2.1",
                                                "case1.7", "cord1.7", "case2.7", "cord2.7"}));

    // Record 7 played today: bytes 70 to 80 reset, the rest as it was.
    std::string after = get("user.mdr");
    // The configuration says 10 users but the file holds 7, so it must stay at 7 * 101 = 707
    // bytes.
    ASSERT_EQ(after.size(), users_.size()) << "records past the end are never written";
    // Record 7 starts at byte 6 * 101 = 606.
    std::string seven = after.substr(6 * 101, 101);
    EXPECT_EQ(seven.substr(70, 11), "0   1 28 21");
    EXPECT_EQ(seven.substr(0, 70), users_.substr(6 * 101, 70));
    EXPECT_EQ(seven.substr(81), users_.substr(6 * 101 + 81, 20));
    for (int d = 1; d <= 2; ++d) {
        std::string n = std::to_string(d);
        for (const char* family : {"case", "cord"}) {
            std::string day = std::string(family) + n + ".mas";
            ASSERT_TRUE(fs::exists(file(day))) << day;
            EXPECT_EQ(get(std::string(family) + n + ".7"), get(day));
            EXPECT_EQ(get(std::string(family) + n + ".1"), get(day));
        }
    }
    EXPECT_EQ(after.substr(70, 11), "0   1 28 21");  // record 1
    // Yesterday, no leading zeros, last year, blanks and zeros: untouched, no copies.
    for (int r : {2, 3, 4, 5, 6}) {
        EXPECT_EQ(after.substr((r - 1) * 101, 101), users_.substr((r - 1) * 101, 101)) << r;
        EXPECT_FALSE(fs::exists(file("case1." + std::to_string(r)))) << r;
    }
    // Yesterday's files are gone; today's have the documented shapes.
    EXPECT_FALSE(fs::exists(file("case3.mas")));
    EXPECT_FALSE(fs::exists(file("case1.2")));
    EXPECT_FALSE(fs::exists(file("cord1.2")));
    const std::string case1 = get("case1.mas"), cord2 = get("cord2.mas");
    EXPECT_EQ(std::count(case1.begin(), case1.end(), '\n'), 50);
    EXPECT_EQ(std::count(cord2.begin(), cord2.end(), '\n'), 1175);
    // The stored 1 picked open1.ans, the daily screen, and the run leaves it at 1.
    EXPECT_EQ(get("open.fil"), " 1 \r\n");
    EXPECT_TRUE(screenShows("DAILY SCREEN"));
    // The label takes 30 columns; two blanks, the number's leading blank and the digit bring it to
    // 34.
    EXPECT_EQ(pcm().screenRow(21).substr(0, 34), "Creating today's Murder Cases:   2");
}

TEST_F(Upgrade, UserCountsAndCaseCounts) {
    struct Case {
        const char* userCount;
        const char* casesPerDay;
        bool recordOneReset;
        int dayFiles;          // case*.mas written
        const char* progress;  // row 22 to column 35: the last count at column 33
    };
    const Case cases[] = {
        // no record read or written
        {"0", "2", false, 2, "Creating today's Murder Cases:   2 "},
        // no cases, the record still reset; the progress line without a count
        {"1", "0", true, 0, "Creating today's Murder Cases:     "},
        // cases 10 to 12 land on case0, case1 and case2; a two-digit count takes three columns
        {"7", "12", true, 10, "Creating today's Murder Cases:   12"},
        // far more records than the file holds
        {"500", "1", true, 1, "Creating today's Murder Cases:   1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("userCount ") + c.userCount + ", casesPerDay " + c.casesPerDay);
        // Each row needs a fresh directory: day files and copies left by the row before would
        // spoil the counts, and user.mdr must have its unreset record 1 back.
        clearDir();
        writeGame(c.userCount, c.casesPerDay);
        ASSERT_EQ(run(), 0);
        std::string after = get("user.mdr");
        EXPECT_EQ(after.size(), users_.size());
        // Compares two truths, so the row with no users also proves that record 1 was not reset.
        EXPECT_EQ(after.substr(70, 11) == "0   1 28 21", c.recordOneReset);
        EXPECT_EQ(pcm().screenRow(21).substr(0, 35), c.progress);
        int dayFiles = 0, copies = 0;
        for (auto& entry : fs::directory_iterator(dir_)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("case", 0) == 0 && name.ends_with(".mas")) ++dayFiles;
            // Only record 1's copies end in ".1"; those of record 7 end in ".7".
            if (name.rfind("case", 0) == 0 && name.ends_with(".1")) ++copies;
        }
        EXPECT_EQ(dayFiles, c.dayFiles);
        // Record 1 gets one copy per day file, not per case: 12 cases leave 10 files, case0 to
        // case9, and so 10 copies.
        int expectedCopies = c.recordOneReset ? c.dayFiles : 0;
        EXPECT_EQ(copies, expectedCopies);
        // The old files go even when no new case is made.
        EXPECT_FALSE(fs::exists(file("case1.2")));
        // Looks at the content and not at existence, because the row with 12 cases writes a new
        // case3.mas.
        EXPECT_NE(get("case3.mas"), "old\r\n");
    }
}

TEST_F(Upgrade, FirstRunShowsScreenZeroAndMissingScreensAreReported) {
    writeGame("7", "1");
    put("open.fil", " 0 \r\n");
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(screenShows("FIRST SCREEN"));
    // The first run turned the 0 into 1, so the second run below asks for open1.ans, the very file
    // removed next.
    EXPECT_EQ(get("open.fil"), " 1 \r\n");

    fs::remove(file("open1.ans"));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(screenShows("File not found - Please report to sysop!"));
    // A missing screen is reported but does not stop the run. Record 7 still counts as today's
    // player, since the first run reset bytes 70 to 80 and left its stamp alone.
    EXPECT_TRUE(fs::exists(file("case1.7")));
}

TEST_F(Upgrade, AShortLastRecordIsAPlayerLikeAnyOther) {
    writeGame("10", "1");
    // Record 8 ends after its daily fields: the file is 7 * 101 + 81 = 788 bytes, 20 short of a
    // full record.
    std::string users = users_ + player("Hana", "01-15-2026").substr(0, 81);
    put("user.mdr", users);
    ASSERT_EQ(run(), 0);
    std::string after = get("user.mdr");
    // Writing record 8 back at full length brings the file to 808 bytes, with NULs in the 20 that
    // were missing.
    ASSERT_EQ(after.size(), 8u * 101);
    EXPECT_EQ(after.substr(7 * 101, 70), users.substr(7 * 101, 70));
    EXPECT_EQ(after.substr(7 * 101 + 70, 11), "0   1 28 21");
    EXPECT_EQ(after.substr(7 * 101 + 81), std::string(20, '\0'));
    EXPECT_TRUE(fs::exists(file("case1.8")));
}

TEST_F(Upgrade, StopsOnBrokenGameFilesBeforeDeletingAnything) {
    struct Case {
        const char* what;
        void (*breakIt)(Upgrade&);
        const char* error;
    };
    const Case cases[] = {
        {"no layout", [](Upgrade& u) { fs::remove(u.file("murder1.leg")); },
         "File not found: murder1.leg"},
        {"four rooms",
         [](Upgrade& u) { u.put("murder1.leg", gh::layoutBytes(testlayouts::gridMansion(4))); },
         "Layout outside the limits (only 4 rooms in use before the first \"None\", at least 5 "
         "are needed): murder1.leg"},
        {"short layout",
         [](Upgrade& u) { u.put("murder1.leg", u.get("murder1.leg").substr(0, 3000)); },
         "Input past end of file: murder1.leg"},
        {"seven configuration lines",
         [](Upgrade& u) {
             std::string cfg = u.get("GAME.CFG");
             // Drops the last line. The search starts just before the final line end and so finds
             // the one ahead of it: of "a\r\nb\r\n", 6 bytes, it starts at 3, finds 1 and keeps 3,
             // "a\r\n".
             u.put("GAME.CFG", cfg.substr(0, cfg.rfind("\r\n", cfg.size() - 3) + 2));
         },
         "Input past end of file: GAME.CFG"},
        {"no number of cases", [](Upgrade& u) { u.writeGame("7", "five"); },
         "GAME.CFG line 8 holds \"five\", no number: it should hold the number of cases made "
         "each day (0 to 100)"},
        {"no Daily.fil", [](Upgrade& u) { fs::remove(u.file("Daily.fil")); },
         "File not found: Daily.fil"},
        {"empty Daily.fil", [](Upgrade& u) { u.put("Daily.fil", ""); },
         "Input past end of file: Daily.fil"},
        {"no open.fil", [](Upgrade& u) { fs::remove(u.file("open.fil")); },
         "File not found: open.fil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearDir();
        writeGame("7", "2");
        // Must come after writeGame, which would put the broken file right again.
        c.breakIt(*this);
        build(pc::Adapter::Vga, "GAME.CFG LOCAL2");
        try {
            gh::RunUpgrade();
            ADD_FAILURE() << "the run went on";
        } catch (const pc::FileError& e) {
            // Letter case is ignored, so the case in which the run reports a file name does not
            // matter.
            EXPECT_STRCASEEQ(e.what(), c.error);
        } catch (const pc::ProcessExit& e) {
            ADD_FAILURE() << "exit " << e.code;
        }
        // The exception can leave files of the run open; they are closed before the directory is
        // read back and cleared for the next row.
        pc::files::closeAll();
        // Yesterday's files and the untouched records show that each of these errors comes up
        // before the run deletes or resets anything.
        EXPECT_EQ(get("case3.mas"), "old\r\n");
        EXPECT_EQ(get("case1.2"), "old\r\n");
        EXPECT_EQ(get("user.mdr"), users_);
    }
}

}  // namespace

namespace {

TEST_F(Upgrade, RecordNumbersOfFourDigitsKeepCopiesOfTheirOwn) {
    // Players 100 and 1000 both played today: neither's copies may land on the other's names.
    writeGame("1000", "1");
    std::string users;
    for (int r = 1; r <= 1000; ++r)
        users += player("P" + std::to_string(r), r == 100 || r == 1000 ? "01-15-2026" : "");
    put("user.mdr", users);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(get("case1.100"), get("case1.mas"));
    EXPECT_EQ(get("case1.1000"), get("case1.mas"));
    EXPECT_EQ(get("cord1.1000"), get("cord1.mas"));
    // The next night removes every copy, long names included.
    put("case7.1000", "old\r\n");
    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(fs::exists(file("case7.1000")));
    EXPECT_EQ(get("case1.1000"), get("case1.mas"));
}

}  // namespace

namespace {

TEST_F(Upgrade, APassThatRunsOverMidnightKeepsTheDayItStartedOn) {
    // Midnight strikes as record 1 is written back: record 7 still counts as today's player.
    writeGame("10", "1");
    build(pc::Adapter::Vga, "GAME.CFG LOCAL2");
    // Set after build and 100 ms before midnight, so the one-second step in the handler crosses
    // into 01-16-2026.
    clock().set({2026, 1, 15}, 23, 59, 59, 900);
    bool struck = false;
    pc::FarPtr dos = pc::getVector(0x21);
    pc::setVector(0x21, pc::registerHandler("midnight", [&, dos](pc::Regs& r) {
                      // DOS function 40h writes CX bytes, so a count of 101 marks a user record.
                      // This is worked out before the call, which returns its result in the same
                      // registers.
                      const bool recordWrite = r.ah() == 0x40 && r.cx == gh::kUserRecordLength;
                      pc::callFar(dos, r);
                      if (recordWrite && !struck) {
                          struck = true;
                          clock().advanceMs(1000);
                      }
                  }));
    int code = -1;
    try {
        gh::RunUpgrade();
    } catch (const pc::ProcessExit& e) {
        code = e.code;
    }
    ASSERT_EQ(code, 0);
    // Without this the test could pass with the clock never having crossed midnight.
    EXPECT_TRUE(struck);
    std::string after = get("user.mdr");
    EXPECT_EQ(after.substr(70, 11), "0   1 28 21");
    EXPECT_EQ(after.substr(6 * 101 + 70, 11), "0   1 28 21");
    EXPECT_TRUE(fs::exists(file("case1.7")));
}

}  // namespace
