// What one call learnt stands in the next only for a moment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/platform/dos/dos_fixture.h"

namespace {

namespace dos = pc::dos;

class JustNowTest : public dostest::DosFixture {};

// The index compared with its directory in the call just before stands for a moment only: a
// side file another node made in another spelling after a 60h is found by the 5Bh once a pause
// or another call came between.
TEST_F(JustNowTest, TheCallJustBeforesLookAtTheDirectoryStandsOnlyForAMoment) {
    put("DROP.TXT", "d");
    moveDirectoryTime(-10);
    uint16_t h = openHandle("drop.txt", dos::kReadOnly);  // reads the names
    dos::close(h);
    std::string canonical;
    uint8_t attributes = 0;
    for (int round = 0; round < 2; ++round) {
        const std::string target = "case" + std::to_string(round) + ".2";
        ASSERT_EQ(dos::trueName(target, canonical), 0);
        put("CASE" + std::to_string(round) + ".2$", "theirs");
        moveDirectoryTime(5 + round);
        if (round == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        else
            ASSERT_EQ(dos::getAttributes("plain", attributes), dos::kFileNotFound);
        EXPECT_EQ(dos::createNew(target + "$", 0, h), dos::kFileExists) << target;
        EXPECT_EQ(findAll(target + "$").size(), 1u);
    }
}

// A delete of the name a search has just found takes its attributes from the search's look at
// it only in the very next call and within the moment: a file another program made read-only
// after the search is refused once a call or a pause came between. A found link is deleted
// itself, its target kept.
TEST_F(JustNowTest, ADeleteRightAfterTheSearchLooksAgainAfterACallOrAPause) {
    const auto makeReadOnlyAfterFinding = [&](const std::string& name) {
        put(name, "x");
        dos::FindData found;
        EXPECT_EQ(dos::findFirst(name.substr(0, 5) + "*.*", 0, found), 0);
        EXPECT_EQ(found.name, name);
        std::filesystem::permissions(file(name), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    };
    uint8_t attributes = 0;
    makeReadOnlyAfterFinding("case1.2");
    ASSERT_EQ(dos::getAttributes("plain", attributes), dos::kFileNotFound);  // a call between
    EXPECT_EQ(dos::remove("case1.2"), dos::kAccessDenied);

    makeReadOnlyAfterFinding("case2.2");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // not a moment after the search
    EXPECT_EQ(dos::remove("case2.2"), dos::kAccessDenied);
    EXPECT_TRUE(std::filesystem::exists(file("case1.2")));
    EXPECT_TRUE(std::filesystem::exists(file("case2.2")));

    put("case3.mas", "day");
    std::filesystem::create_symlink("case3.mas", file("case3.2"));
    dos::FindData found;
    ASSERT_EQ(dos::findFirst("case3.2", 0, found), 0);
    EXPECT_EQ(found.size, 3u);  // the link's target, as before
    EXPECT_EQ(dos::remove("case3.2"), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(file("case3.2")));
    EXPECT_EQ(get("case3.mas"), "day");

    for (int i = 0; i < 3; ++i) put("cord1." + std::to_string(i), "x");
    dos::FindData each;
    int deleted = 0;
    for (uint16_t err = dos::findFirst("cord1.*", 0, each); err == 0; err = dos::findNext(each))
        deleted += dos::remove(each.name) == 0;
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(findAll("cord1.*").empty());
}

}  // namespace
