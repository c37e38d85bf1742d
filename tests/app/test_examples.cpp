// The sample game directory is a game the run can use as it stands.
#include <gtest/gtest.h>

#include "app/casegenerator.h"
#include "app/gameconfig.h"
#include "app/layoutfile.h"
#include "app/userrecord.h"
#include "platform/runtime/basic_file.h"
#include "tests/support/TestWorld.h"

namespace {

// Copies each entry of the examples directory into the test world before every test, then reads
// the copies with the game's own readers, so a sample edited out of step with the code fails here.
class Examples : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        for (auto& e :
             std::filesystem::directory_iterator(std::filesystem::path(GH_SOURCE_DIR) / "examples"))
            std::filesystem::copy(e.path(), file(e.path().filename().string()));
    }
};

TEST_F(Examples, TheMansionIsWithinTheLimits) {
    gh::Layout layout = gh::readLayout("murder1.leg");
    EXPECT_EQ(layout.roomCount, 12);
    EXPECT_EQ(gh::layoutProblem(layout), "");
    EXPECT_EQ(layout.cells.at(28, 21), 0) << "the front door, where the players start";
    EXPECT_EQ(layout.cells.at(1, 1), 1);
}

TEST_F(Examples, ConfigurationAndPlayers) {
    int f = pc::files::freeFile();
    pc::files::open(f, "GAME.CFG", pc::FileMode::Input);
    for (int i = 0; i < 4; ++i) pc::files::lineInput(f);
    gh::GameSettings s = gh::settingsFrom(gh::readGameLines(f));
    EXPECT_TRUE(pc::files::eof(f));
    pc::files::close(f);
    EXPECT_EQ(s.casesPerDay, 5);
    std::string users = get("user.mdr");
    ASSERT_EQ(users.size() % gh::kUserRecordLength, 0u);
    EXPECT_EQ(s.userCount, users.size() / gh::kUserRecordLength);
    EXPECT_NE(users.find("TODAY     "), std::string::npos);
    EXPECT_NE(users.find("YESTERDAY "), std::string::npos);
    for (const char* name : {"open.fil", "open0.ans", "open1.ans", "Daily.fil"})
        EXPECT_TRUE(std::filesystem::exists(file(name))) << name;
}

}  // namespace
