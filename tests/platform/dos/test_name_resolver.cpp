// DOS names to host paths: any case, the directory indexes kept current, TRUENAME.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/platform/dos/dos_fixture.h"

namespace {

namespace dos = pc::dos;

class NameResolverTest : public dostest::DosFixture {};

TEST_F(NameResolverTest, NamesResolveInAnyCase) {
    put("USER.MDR", "records");
    uint16_t h = openHandle("user.mdr", dos::kReadOnly);
    EXPECT_EQ(readAll(h), "records");
    dos::close(h);
    h = openHandle("C:User.Mdr", dos::kReadOnly);
    dos::close(h);
    put("README", "r");
    h = openHandle("readme.", dos::kReadOnly);  // an empty extension
    EXPECT_EQ(readAll(h), "r");
    dos::close(h);
    std::filesystem::create_directory(file("GAME"));
    put("GAME/Daily.fil", "d");
    h = openHandle("c:game\\DAILY.FIL  ", dos::kReadOnly);
    EXPECT_EQ(readAll(h), "d");
    dos::close(h);
    // An absolute host path, upper-cased as a drop-file path is.
    std::string upper = file("game/daily.fil").string();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    h = openHandle(upper, dos::kReadOnly);
    EXPECT_EQ(readAll(h), "d");
    dos::close(h);

    // A new file takes the name as given; an existing one keeps its own.
    ASSERT_EQ(dos::create("NewFile.Txt", 0, h), 0);
    dos::close(h);
    EXPECT_TRUE(std::filesystem::exists(file("NewFile.Txt")));
    ASSERT_EQ(dos::create("newfile.txt", 0, h), 0);
    dos::close(h);
    EXPECT_FALSE(std::filesystem::exists(file("newfile.txt")));
    // An exact match wins over one in another case.
    put("both.txt", "lower");
    put("BOTH.TXT", "upper");
    h = openHandle("BOTH.TXT", dos::kReadOnly);
    EXPECT_EQ(readAll(h), "upper");
    dos::close(h);
}

// Only A-Z and a-z are one letter in two cases: bytes that differ from each other as a letter's
// cases do ('@' and '`', '[' and '{', 0xC1 and 0xE1) are different names, at any place in a
// name, short or long.
TEST_F(NameResolverTest, OnlyLettersMatchInAnyCase) {
    const std::string high = "\xC1", highUp = "\xE1";  // 0xC1 and 0xC1 | 0x20
    put("A@[" + high + ".TXT", "short");
    put("Long@Name[With" + high + "Edges.Txt", "long");
    uint16_t h = openHandle("a@[" + high + ".txt", dos::kReadOnly);
    EXPECT_EQ(readAll(h), "short");
    dos::close(h);
    h = openHandle("LONG@NAME[WITH" + high + "EDGES.TXT", dos::kReadOnly);
    EXPECT_EQ(readAll(h), "long");
    dos::close(h);
    for (const std::string& other :
         {"a`[" + high + ".txt", "a@{" + high + ".txt", "a@[" + highUp + ".txt",
          "long`name[with" + high + "edges.txt", "long@name{with" + high + "edges.txt",
          "long@name[with" + highUp + "edges.txt"})
        EXPECT_EQ(dos::open(other, dos::kReadOnly, h), dos::kFileNotFound) << other;
}

TEST_F(NameResolverTest, AnotherProcessesNewFileIsSeen) {
    uint16_t h = 0;
    EXPECT_EQ(dos::open("late.txt", dos::kReadOnly, h), dos::kFileNotFound);
    put("LATE.TXT", "here");  // as another program would
    EXPECT_EQ(dos::open("late.txt", dos::kReadOnly, h), 0);
    dos::close(h);
    std::filesystem::remove(file("LATE.TXT"));
    EXPECT_EQ(dos::open("late.txt", dos::kReadOnly, h), dos::kFileNotFound);
}

TEST_F(NameResolverTest, SpellingsOfOneNameStandInByteOrder) {
    put("Both.txt", "mixed");
    put("BOTH.TXT", "upper");
    put("both.TXT", "third");
    put("BOTH.txt", "fourth");
    uint16_t h = openHandle("BoTh.TxT", dos::kReadOnly);
    EXPECT_EQ(readAll(h), "upper");
    dos::close(h);
    ASSERT_EQ(dos::remove("BOTH.txt"), 0);  // by its own name: not the one that stands for all
    for (const char* expected : {"upper", "mixed", "third"}) {
        h = openHandle("BoTh.TxT", dos::kReadOnly);
        EXPECT_EQ(readAll(h), expected);
        dos::close(h);
        ASSERT_EQ(dos::remove("BoTh.TxT"), 0);  // takes the one that stood for them
    }
    EXPECT_EQ(dos::open("both.txt", dos::kReadOnly, h), dos::kFileNotFound);
}

// More directories than the indexes kept, looked in by turns with the working directory: each
// name is still found in any case, in the first directory again and in the working directory.
TEST_F(NameResolverTest, NamesAreFoundInManyDirectoriesByTurns) {
    put("HOME.TXT", "home");
    const int kDirectories = 70;
    for (int i = 0; i < kDirectories; ++i) {
        std::filesystem::create_directory(file("D" + std::to_string(i)));
        put("D" + std::to_string(i) + "/NAME.TXT", std::to_string(i));
    }
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kDirectories; ++i) {
            uint16_t h = openHandle("d" + std::to_string(i) + "\\name.txt", dos::kReadOnly);
            EXPECT_EQ(readAll(h), std::to_string(i));
            dos::close(h);
            h = openHandle("home.txt", dos::kReadOnly);
            EXPECT_EQ(readAll(h), "home");
            dos::close(h);
        }
    uint16_t h = 0;
    ASSERT_EQ(dos::createNew("d0\\Made.txt", 0, h), 0);
    dos::close(h);
    EXPECT_EQ(dos::createNew("D0\\MADE.TXT", 0, h), dos::kFileExists);
    ASSERT_EQ(dos::rename("d0\\made.txt", "d0\\Moved.txt"), 0);
    EXPECT_EQ(dos::open("d0\\made.txt", dos::kReadOnly, h), dos::kFileNotFound);
    h = openHandle("d0\\MOVED.TXT", dos::kReadOnly);
    dos::close(h);
    EXPECT_TRUE(std::filesystem::exists(file("D0/Moved.txt")));
}

// Another program's change between or after this program's own is seen.
TEST_F(NameResolverTest, AnotherProcessesChangeAmongOurOwnIsSeen) {
    const auto later = [this](int seconds) { moveDirectoryTime(seconds); };
    put("DROP.TXT", "d");
    later(-10);
    uint16_t h = openHandle("drop.txt", dos::kReadOnly);
    dos::close(h);

    put("LATE.TXT", "l");
    later(5);
    ASSERT_EQ(dos::remove("DROP.TXT"), 0);  // this program's own change, after the other's
    h = openHandle("late.txt", dos::kReadOnly);
    dos::close(h);

    ASSERT_EQ(dos::create("own.txt", 0, h), 0);
    dos::close(h);
    std::filesystem::rename(file("LATE.TXT"), file("LATER.TXT"));
    later(10);
    EXPECT_EQ(dos::open("late.txt", dos::kReadOnly, h), dos::kFileNotFound);
    h = openHandle("later.txt", dos::kReadOnly);
    dos::close(h);
}

// A create asks the directory's index before any stat: a spelling another program made since is
// found and replaced, never doubled; an exact name made behind the index's back (the directory's
// time put back as it was) is settled by the create's exclusive open.
TEST_F(NameResolverTest, ACreateFindsTheNameInAnySpellingMadeSince) {
    put("DROP.TXT", "d");
    moveDirectoryTime(-10);
    uint16_t h = openHandle("drop.txt", dos::kReadOnly);  // reads the names
    dos::close(h);
    ASSERT_EQ(dos::create("side.$$$", 0, h), 0);
    dos::close(h);
    EXPECT_TRUE(std::filesystem::exists(file("side.$$$")));

    put("OTHER.$$$", "theirs");
    moveDirectoryTime(5);
    ASSERT_EQ(dos::create("other.$$$", 0, h), 0);
    dos::close(h);
    EXPECT_FALSE(std::filesystem::exists(file("other.$$$")));
    EXPECT_EQ(get("OTHER.$$$"), "");

    const auto settled = std::filesystem::last_write_time(dir_);
    put("exact.$$$", "theirs");
    put("new.$$$", "theirs");
    std::filesystem::last_write_time(dir_, settled);
    ASSERT_EQ(dos::create("exact.$$$", 0, h), 0);
    uint16_t n = 0;
    ASSERT_EQ(dos::write(h, "ours", 4, n), 0);
    dos::close(h);
    EXPECT_EQ(get("exact.$$$"), "ours");
    EXPECT_EQ(dos::createNew("new.$$$", 0, h), dos::kFileExists);
    EXPECT_EQ(get("new.$$$"), "theirs");

    // A name given whole in this directory (as 60h gives it) is found in any case as well.
    put("GIVEN.TXT", "theirs");
    moveDirectoryTime(15);
    ASSERT_EQ(dos::create(file("given.txt").string(), 0, h), 0);
    dos::close(h);
    EXPECT_EQ(findAll("given.txt").size(), 1u);
    EXPECT_EQ(get("GIVEN.TXT"), "");

    // A rename's new name is looked up the same way.
    put("TARGET.TXT", "old");
    moveDirectoryTime(20);
    ASSERT_EQ(dos::rename("side.$$$", "target.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists(file("TARGET.TXT")) &&
                 std::filesystem::exists(file("target.txt")));
    EXPECT_EQ(findAll("target.txt").size(), 1u);
}

TEST_F(NameResolverTest, TrueNameFollowsEveryLinkToTheFileItStandsFor) {
    std::filesystem::create_directories(file("bbs/node1"));
    put("bbs/node1/DOOR.SYS", "x");
    std::filesystem::create_symlink("bbs/node1/DOOR.SYS", file("link1"));
    std::filesystem::create_symlink("link1", file("LINK2"));
    std::filesystem::create_symlink("bbs/node1/NEW.FIL", file("dangling"));
    std::filesystem::create_symlink("loop", file("loop"));
    const std::string real = std::filesystem::canonical(dir_).string();
    std::string name;
    EXPECT_EQ(dos::trueName("link2", name), 0);  // found in any case, then followed
    EXPECT_EQ(name, real + "/bbs/node1/DOOR.SYS");
    EXPECT_EQ(dos::trueName("BBS\\NODE1\\..\\NODE1\\door.sys", name), 0);
    EXPECT_EQ(name, real + "/bbs/node1/DOOR.SYS");
    EXPECT_EQ(dos::trueName("dangling", name), 0);  // a target still to be made
    EXPECT_EQ(name, real + "/bbs/node1/NEW.FIL");
    EXPECT_EQ(dos::trueName("absent.fil", name), 0);
    EXPECT_EQ(name, real + "/absent.fil");
    // The name is one every other call accepts as it is.
    uint16_t h = 0;
    ASSERT_EQ(dos::open(real + "/bbs/node1/DOOR.SYS", dos::kReadOnly, h), 0);
    dos::close(h);
    EXPECT_EQ(dos::trueName("nowhere\\x.fil", name), dos::kPathNotFound);
    EXPECT_EQ(dos::trueName("loop", name), dos::kPathNotFound);
}

}  // namespace
