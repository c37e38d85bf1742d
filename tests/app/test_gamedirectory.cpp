// Where a run works when its configuration file is named with a directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/gamedirectory.h"

namespace {

namespace fs = std::filesystem;

class GameDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("gh-gamedir-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Games" / "Night");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(GameDirectory, TheConfigurationFilesDirectoryIsFoundAsDosFindsNames) {
    const std::string r = root_.string();
    struct Case {
        std::string given, directory, fileName;
    };
    const Case cases[] = {
        {r + "/Games/Night/GAME.CFG", r + "/Games/Night", "GAME.CFG"},
        // each part exactly if it is there, else in any case; backslashes and a drive as on DOS
        {r + "/GAMES/night/game.cfg", r + "/Games/Night", "game.cfg"},
        {"C:" + r + "\\Games\\NIGHT\\GAME.CFG", r + "/Games/Night", "GAME.CFG"},
        // no directory, one that is not there, or no file's name: the start-up names it as given
        {"GAME.CFG", "", "GAME.CFG"},
        {r + "/Games/Day/GAME.CFG", "", r + "/Games/Day/GAME.CFG"},
        {r + "/Games/Night/", "", r + "/Games/Night/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const gh::ConfigLocation at = gh::locateConfig(c.given);
        EXPECT_EQ(at.directory, c.directory);
        EXPECT_EQ(at.fileName, c.fileName);
    }
}

TEST(DropFileFromStart, ARelativePathMeansTheDirectoryTheHostStartedIn) {
    struct Case {
        const char* given;
        const char* start;
        const char* expected;
    };
    const Case cases[] = {
        {"DROPFILE=node1/door.sys", "/bbs", "DROPFILE=/bbs/node1/door.sys"},
        {"dropfile=DOOR.SYS", "/", "dropfile=/DOOR.SYS"},
        {"DROPFILE=\"my node/door.sys\"", "/bbs", "DROPFILE=\"/bbs/my node/door.sys\""},
        {"DROPFILE=C:DOOR.SYS", "/bbs", "DROPFILE=C:/bbs/DOOR.SYS"},
        // absolute already, empty (the start-up refuses it), or no DROPFILE= at all
        {"DROPFILE=/bbs/node1/DOOR.SYS", "/x", "DROPFILE=/bbs/node1/DOOR.SYS"},
        {"DROPFILE=C:\\BBS\\DOOR.SYS", "/x", "DROPFILE=C:\\BBS\\DOOR.SYS"},
        {"DROPFILE=", "/x", "DROPFILE="},
        {"IRQ=5", "/x", "IRQ=5"},
        {"LOCAL2", "/x", "LOCAL2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gh::dropFileFromStart(c.given, c.start), c.expected) << c.given;
}

}  // namespace
