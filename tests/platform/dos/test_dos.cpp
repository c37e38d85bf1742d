// The DOS of the emulated PC, through its int 21h wrappers and raw calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/pc/Machine.h"
#include "platform/runtime/DosApi.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

namespace dos = pc::dos;

class DosTest : public testworld::TestWorld {
  protected:
    pc::Dos& theDos() { return pcm().dos(); }

    std::set<std::string> findAll(const std::string& pattern, uint8_t attributes = 0) {
        std::set<std::string> names;
        dos::FindData found;
        uint16_t err = dos::findFirst(pattern, attributes, found);
        while (err == 0) {
            names.insert(found.name);
            err = dos::findNext(found);
        }
        EXPECT_TRUE(err == dos::kNoMoreFiles || err == dos::kFileNotFound) << err;
        return names;
    }

    uint16_t openHandle(const std::string& name, uint8_t mode) {
        uint16_t h = 0;
        EXPECT_EQ(dos::open(name, mode, h), 0) << name;
        return h;
    }

    // Moves the directory's time by `seconds` from now: back, so that its names are read as
    // settled, or on, as another program's change at a later moment moves it.
    void moveDirectoryTime(int seconds) {
        std::filesystem::last_write_time(
            dir_, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
    }

    std::string readAll(uint16_t h) {
        std::string out;
        char buf[512];
        uint16_t got = 0;
        while (dos::read(h, buf, sizeof buf, got) == 0 && got > 0) out.append(buf, got);
        return out;
    }
};

TEST_F(DosTest, VersionDateAndTime) {
    EXPECT_EQ(dos::version().major, 5);
    EXPECT_EQ(dos::version().minor, 0);
    clock().set({2026, 3, 7}, 23, 59, 58, 420);
    dos::DateTime t = dos::now();
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 7);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 58);
    EXPECT_EQ(t.hundredths, 42);
    pc::Regs r;
    r.ax = 0x2A00;
    pc::intr(0x21, r);
    EXPECT_EQ(r.al(), 6);  // a Saturday
}

TEST_F(DosTest, VectorsAreSetAndReadThroughDos) {
    pc::FarPtr mine = pc::registerHandler("test 1Ch", [](pc::Regs&) {});
    pc::FarPtr before = pc::getVector(0x1C);
    pc::setVector(0x1C, mine);
    EXPECT_EQ(pcm().cpu().getVector(0x1C), mine);
    EXPECT_EQ(pc::getVector(0x1C), mine);
    pc::setVector(0x1C, before);
    EXPECT_EQ(pc::getVector(0x1C), before);
    EXPECT_EQ(pc::getVector(0x21), theDos().int21Handler());
}

TEST_F(DosTest, HooksOnInt21SeeTheWrappersCalls) {
    std::vector<uint8_t> seen;
    pc::FarPtr previous = pc::getVector(0x21);
    pc::FarPtr hook = pc::registerHandler("test hook", [&](pc::Regs& r) {
        seen.push_back(r.ah());
        pc::callFar(previous, r);
    });
    pc::setVector(0x21, hook);
    uint16_t h = 0;
    ASSERT_EQ(dos::create("hooked.txt", 0, h), 0);
    uint16_t n = 0;
    ASSERT_EQ(dos::write(h, "abc", 3, n), 0);
    ASSERT_EQ(dos::close(h), 0);
    const std::vector<uint8_t> calls = seen;
    pc::setVector(0x21, previous);
    EXPECT_EQ(calls, (std::vector<uint8_t>{0x3C, 0x40, 0x3E}));
    EXPECT_EQ(get("hooked.txt"), "abc");
}

TEST_F(DosTest, BadArgumentsGiveDosErrors) {
    pc::Regs r;
    r.ax = 0xEE00;  // no such function
    pc::intr(0x21, r);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, dos::kInvalidFunction);

    char buf[4];
    uint16_t n = 0;
    uint32_t pos = 0;
    uint16_t date = 0, time = 0;
    EXPECT_EQ(dos::read(200, buf, 4, n), dos::kInvalidHandle);
    EXPECT_EQ(dos::write(77, buf, 4, n), dos::kInvalidHandle);
    EXPECT_EQ(dos::close(9999), dos::kInvalidHandle);
    EXPECT_EQ(dos::seek(40, 0, 0, pos), dos::kInvalidHandle);
    EXPECT_EQ(dos::getFileTime(12, date, time), dos::kInvalidHandle);

    uint16_t h = 0;
    EXPECT_EQ(dos::open("nodir\\file.txt", dos::kReadOnly, h), dos::kPathNotFound);
    EXPECT_EQ(dos::create("nodir/file.txt", 0, h), dos::kPathNotFound);
    EXPECT_EQ(dos::open("missing.txt", dos::kReadOnly, h), dos::kFileNotFound);
    EXPECT_EQ(dos::open("x.txt", 0x07, h), dos::kInvalidAccess);
    EXPECT_EQ(dos::open("bad|name", dos::kReadOnly, h), dos::kPathNotFound);
    EXPECT_EQ(dos::remove("nodir\\*.*"), dos::kPathNotFound);
    EXPECT_EQ(dos::open(std::string(300, 'a'), dos::kReadOnly, h), dos::kPathNotFound);

    // A buffer running off the end of the first megabyte wraps instead of escaping it.
    ASSERT_EQ(dos::create("wrap.txt", 0, h), 0);
    r = pc::Regs{};
    r.ax = 0x4000;
    r.bx = h;
    r.cx = 0x100;
    r.ds = 0xFFFF;
    r.dx = 0xFFF0;
    pc::intr(0x21, r);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ax, 0x100);
    dos::close(h);
}

TEST_F(DosTest, GarbageRegistersNeverCrash) {
    // Every function with random registers pointing into random memory: each call returns, with
    // or without carry. (Terminate, exec and set-vector are left out: they would do their job.)
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, uint16_t(seed >> 8); };
    put("victim.txt", "x");
    uint8_t* area = pcm().memory().at(0x5000, 0);
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 0x10000; ++i)
            area[i] = (next() % 5 == 0) ? 0 : uint8_t('A' + next() % 40);
        for (int ah = 0; ah < 256; ++ah) {
            if (ah == 0x00 || ah == 0x4C || ah == 0x4B || ah == 0x25 || ah == 0x31) continue;
            pc::Regs r;
            r.ax = uint16_t(ah << 8 | (next() & 0xFF));
            r.bx = next() % 16;
            r.cx = next();
            r.dx = next();
            r.si = next();
            r.di = next();
            r.ds = r.es = 0x5000;
            pc::intr(0x21, r);
        }
    }
    for (uint16_t h = 5; h < 300; ++h) dos::close(h);
    EXPECT_EQ(theDos().openHandleCount(), 0);
    EXPECT_EQ(pc::getVector(0x21), theDos().int21Handler());
}

TEST_F(DosTest, NamesResolveInAnyCase) {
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
TEST_F(DosTest, OnlyLettersMatchInAnyCase) {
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

TEST_F(DosTest, AnotherProcessesNewFileIsSeen) {
    uint16_t h = 0;
    EXPECT_EQ(dos::open("late.txt", dos::kReadOnly, h), dos::kFileNotFound);
    put("LATE.TXT", "here");  // as another program would
    EXPECT_EQ(dos::open("late.txt", dos::kReadOnly, h), 0);
    dos::close(h);
    std::filesystem::remove(file("LATE.TXT"));
    EXPECT_EQ(dos::open("late.txt", dos::kReadOnly, h), dos::kFileNotFound);
}

TEST_F(DosTest, SpellingsOfOneNameStandInByteOrder) {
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
TEST_F(DosTest, NamesAreFoundInManyDirectoriesByTurns) {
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
TEST_F(DosTest, AnotherProcessesChangeAmongOurOwnIsSeen) {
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
TEST_F(DosTest, ACreateFindsTheNameInAnySpellingMadeSince) {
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

// The index compared with its directory in the call just before stands for a moment only: a
// side file another node made in another spelling after a 60h is found by the 5Bh once a pause
// or another call came between.
TEST_F(DosTest, TheCallJustBeforesLookAtTheDirectoryStandsOnlyForAMoment) {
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

// A handle that reads with writers denied reads ahead; what it gives, and where a seek puts
// it, are as for any other handle.
TEST_F(DosTest, AReadAheadGivesTheBytesInOrderAndSeeksFromTheHandlesOwnPlace) {
    std::string content;
    for (int i = 0; i < 50000; ++i) content += static_cast<char>('a' + i % 23);
    put("big.dat", content);
    uint16_t h = openHandle("big.dat", dos::kReadOnly | dos::kDenyWrite);
    char buf[4096];
    uint16_t got = 0;
    ASSERT_EQ(dos::read(h, buf, 2048, got), 0);
    EXPECT_EQ(std::string(buf, got), content.substr(0, 2048));
    uint32_t pos = 0;
    ASSERT_EQ(dos::seek(h, -48, 1, pos), 0);
    EXPECT_EQ(pos, 2000u);
    ASSERT_EQ(dos::read(h, buf, 100, got), 0);
    EXPECT_EQ(std::string(buf, got), content.substr(2000, 100));
    ASSERT_EQ(dos::seek(h, 0, 0, pos), 0);
    std::string all;
    while (dos::read(h, buf, 3000, got) == 0 && got > 0) all.append(buf, got);
    EXPECT_EQ(all, content);  // across the blocks read ahead, to the end and no further
    ASSERT_EQ(dos::seek(h, -10, 2, pos), 0);
    ASSERT_EQ(dos::read(h, buf, 2048, got), 0);
    EXPECT_EQ(std::string(buf, got), content.substr(content.size() - 10));
    dos::close(h);
}

TEST_F(DosTest, ReadWriteSeekAndTruncate) {
    uint16_t h = 0;
    ASSERT_EQ(dos::create("data.bin", 0, h), 0);
    std::string big(40000, 'z');  // more than one transfer block
    uint16_t n = 0;
    ASSERT_EQ(dos::write(h, big.data(), static_cast<uint16_t>(big.size()), n), 0);
    EXPECT_EQ(n, big.size());
    uint32_t pos = 0;
    ASSERT_EQ(dos::seek(h, 0, 2, pos), 0);
    EXPECT_EQ(pos, 40000u);
    ASSERT_EQ(dos::seek(h, -39990, 1, pos), 0);
    EXPECT_EQ(pos, 10u);
    ASSERT_EQ(dos::write(h, "", 0, n), 0);  // a write of nothing ends the file here
    ASSERT_EQ(dos::seek(h, 0, 0, pos), 0);
    EXPECT_EQ(readAll(h), std::string(10, 'z'));
    ASSERT_EQ(dos::seek(h, -20, 1, pos), 0);  // before the start: DOS's position wraps
    EXPECT_EQ(pos, 0xFFFFFFF6u);
    char c;
    ASSERT_EQ(dos::read(h, &c, 1, n), 0);
    EXPECT_EQ(n, 0);
    dos::close(h);

    // Access as opened.
    h = openHandle("data.bin", dos::kReadOnly);
    EXPECT_EQ(dos::write(h, "x", 1, n), dos::kAccessDenied);
    dos::close(h);
    h = openHandle("data.bin", dos::kWriteOnly);
    EXPECT_EQ(dos::read(h, &c, 1, n), dos::kAccessDenied);
    dos::close(h);
}

// A night's run creates thousands of files one after another: what it remembers of them stays
// as small as the files it has open.
TEST_F(DosTest, ClosedFilesLeaveNothingBehind) {
    uint16_t kept = 0;
    ASSERT_EQ(dos::create("kept.dat", 0, kept), 0);
    for (int i = 0; i < 200; ++i) {
        uint16_t h = 0;
        const std::string name = "copy" + std::to_string(i) + ".$$$";
        ASSERT_EQ(dos::createNew(name, 0, h), 0);
        ASSERT_EQ(dos::close(h), 0);
        ASSERT_EQ(dos::rename(name, "copy" + std::to_string(i)), 0);
    }
    EXPECT_LE(theDos().compatGroupsKept(), 2u);
    EXPECT_EQ(theDos().openHandleCount(), 1);
    dos::close(kept);
}

TEST_F(DosTest, CreateNewAndRename) {
    uint16_t h = 0;
    ASSERT_EQ(dos::createNew("NODE1.BSY", 0, h), 0);
    dos::close(h);
    EXPECT_EQ(dos::createNew("node1.bsy", 0, h), dos::kFileExists);

    put("user.new", "new");
    put("user.mdr", "old");
    EXPECT_EQ(dos::rename("USER.NEW", "user.mdr"), 0);  // replaces in one step
    EXPECT_EQ(get("user.mdr"), "new");
    EXPECT_FALSE(std::filesystem::exists(file("user.new")));
    EXPECT_EQ(dos::rename("user.mdr", "USER.MDR"), 0);  // only the case changes
    EXPECT_EQ(get("USER.MDR"), "new");
    EXPECT_EQ(dos::rename("missing", "x"), dos::kFileNotFound);
    std::filesystem::create_directory(file("sub"));
    EXPECT_EQ(dos::rename("USER.MDR", "sub"), dos::kAccessDenied);
    EXPECT_EQ(dos::rename("USER.MDR", "sub\\USER.MDR"), 0);
    EXPECT_TRUE(std::filesystem::exists(file("sub/USER.MDR")));

    h = openHandle("sub\\user.mdr", dos::kReadOnly);
    EXPECT_EQ(dos::rename("sub\\user.mdr", "back.mdr"), dos::kSharingViolation);
    EXPECT_EQ(dos::remove("sub\\user.mdr"), dos::kSharingViolation);
    dos::close(h);
    EXPECT_EQ(dos::remove("sub\\user.mdr"), 0);
}

TEST_F(DosTest, WildcardSearchFollowsDosRules) {
    for (const char* name : {"case1.mas", "case0.mas", "CASE1.12", "case.mas", "cord1.mas",
                             "casefile", "murder1.leg", "readme"})
        put(name, "x");
    EXPECT_EQ(findAll("case*.*"), (std::set<std::string>{"case1.mas", "case0.mas", "CASE1.12",
                                                         "case.mas", "casefile"}));
    EXPECT_EQ(findAll("CASE?.MAS"), (std::set<std::string>{"case1.mas", "case0.mas", "case.mas"}));
    EXPECT_EQ(findAll("*.*").size(), 8u);
    EXPECT_EQ(findAll("*"), (std::set<std::string>{"casefile", "readme"}));
    EXPECT_EQ(findAll("*.mas").size(), 4u);
    EXPECT_EQ(findAll("murder1.leg"), (std::set<std::string>{"murder1.leg"}));
    EXPECT_EQ(findAll("MURDER1.LEG"), (std::set<std::string>{"murder1.leg"}));
    EXPECT_EQ(findAll("README."), (std::set<std::string>{"readme"}));
    EXPECT_EQ(findAll("case*."), (std::set<std::string>{"casefile"}));

    dos::FindData found;
    EXPECT_EQ(dos::findFirst("nothing.txt", dos::kAttrAll, found), dos::kFileNotFound);
    EXPECT_EQ(dos::findFirst("zz*.*", dos::kAttrAll, found), dos::kNoMoreFiles);
    EXPECT_EQ(dos::findFirst("nodir\\*.*", dos::kAttrAll, found), dos::kPathNotFound);

    ASSERT_EQ(dos::findFirst("murder1.leg", 0, found), 0);
    EXPECT_EQ(found.size, 1u);
    EXPECT_EQ(found.attributes & dos::kAttrArchive, dos::kAttrArchive);
}

TEST_F(DosTest, AttributesAreMatchedAsDosMatchesThem) {
    put("plain.txt", "x");
    put(".hidden", "x");
    std::filesystem::create_directory(file("subdir"));
    EXPECT_EQ(findAll("*.*"), (std::set<std::string>{"plain.txt"}));
    EXPECT_EQ(findAll("*.*", dos::kAttrDirectory), (std::set<std::string>{"plain.txt", "subdir"}));
    EXPECT_EQ(findAll("*.*", dos::kAttrHidden), (std::set<std::string>{"plain.txt", ".hidden"}));
    EXPECT_EQ(findAll("*.*", dos::kAttrVolume), (std::set<std::string>{}));

    theDos().setVolumeLabel("GRAVEWOOD");
    EXPECT_EQ(findAll("*.*", dos::kAttrVolume), (std::set<std::string>{"GRAVEWOOD"}));
    EXPECT_EQ(findAll("*.*", dos::kAttrAll),
              (std::set<std::string>{"GRAVEWOOD", "plain.txt", ".hidden", "subdir"}));
    EXPECT_EQ(findAll("*.*", 0), (std::set<std::string>{"plain.txt"}));

    uint8_t attr = 0;
    ASSERT_EQ(dos::setAttributes("PLAIN.TXT", dos::kAttrReadOnly), 0);
    ASSERT_EQ(dos::getAttributes("plain.txt", attr), 0);
    EXPECT_TRUE(attr & dos::kAttrReadOnly);
    uint16_t h = 0;
    EXPECT_EQ(dos::open("plain.txt", dos::kReadWrite, h), dos::kAccessDenied);
    EXPECT_EQ(dos::remove("plain.txt"), dos::kAccessDenied);
    ASSERT_EQ(dos::setAttributes("plain.txt", 0), 0);
    EXPECT_EQ(dos::remove("plain.txt"), 0);
    ASSERT_EQ(dos::getAttributes("subdir", attr), 0);
    EXPECT_EQ(attr, dos::kAttrDirectory);
}

TEST_F(DosTest, DeleteByWildcard) {
    for (const char* name : {"case1.mas", "CASE2.MAS", "case1.7", "cord1.mas", ".case"})
        put(name, "x");
    std::filesystem::create_directory(file("casedir"));
    EXPECT_EQ(dos::remove("case*.*"), 0);
    EXPECT_EQ(findAll("*.*", dos::kAttrAll),
              (std::set<std::string>{"cord1.mas", ".case", "casedir"}));
    EXPECT_EQ(dos::remove("case*.*"), dos::kFileNotFound);
    EXPECT_EQ(dos::remove("CORD1.MAS"), 0);
    EXPECT_EQ(dos::remove("cord1.mas"), dos::kFileNotFound);
}

// A delete of the name a search has just found takes its attributes from the search's look at
// it only in the very next call and within the moment: a file another program made read-only
// after the search is refused once a call or a pause came between. A found link is deleted
// itself, its target kept.
TEST_F(DosTest, ADeleteRightAfterTheSearchLooksAgainAfterACallOrAPause) {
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

TEST_F(DosTest, SearchesInterleaveAndSurviveDeletion) {
    for (int i = 0; i < 5; ++i) put("a" + std::to_string(i) + ".txt", "x");
    for (int i = 0; i < 3; ++i) put("b" + std::to_string(i) + ".txt", "x");
    dos::FindData a, b;
    ASSERT_EQ(dos::findFirst("a*.*", 0, a), 0);
    ASSERT_EQ(dos::findFirst("b*.*", 0, b), 0);
    std::filesystem::remove(file("a3.txt"));
    int as = 1, bs = 1;
    while (dos::findNext(a) == 0) ++as;
    while (dos::findNext(b) == 0) ++bs;
    EXPECT_EQ(as, 4);
    EXPECT_EQ(bs, 3);
    dos::FindData garbage;
    garbage.reserved[1] = 0xEE;
    EXPECT_EQ(dos::findNext(garbage), dos::kNoMoreFiles);
}

// Names that agree in their first eight or sixteen bytes or are shorter, in both cases and with
// bytes above 7Fh, come in the byte order of the whole names, each with its own size: in a
// subdirectory, and in a directory outside the working directory named by its host path.
TEST_F(DosTest, AWildcardSearchGivesNamesInByteOrder) {
    std::vector<std::string> names = {
        "case1.mas", "case1.ma",  "case1.m",    "case10.mas", "case1.100",
        "case1.1",   "CASE1.MAS", "Case1.mas",  "a",          "ab",
        "abcdefgh",  "abcdefghi", "abcdefgh.x", "abcdefg",    "\xE9t\xE9.txt",
        "\x7F",      "a\xE9.b",   "b",          "zz",         "Zz",
        "~",         "a.b.c"};
    for (const char* longer : {"sixteen.letters", "sixteen.letters1", "sixteen.letters.2",
                               "sixteen.letters.10", "sixteen.letters.1"})
        names.push_back(longer);
    const std::filesystem::path elsewhere = dir_.string() + "-elsewhere";
    std::filesystem::create_directory(file("order"));
    std::filesystem::create_directory(elsewhere);
    for (const std::string& name : names) {
        put("order/" + name, name);
        testworld::writeBytes(elsewhere / name, name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& pattern : {std::string("order\\*.*"), (elsewhere / "*.*").string()}) {
        std::vector<std::string> found;
        dos::FindData entry;
        for (uint16_t err = dos::findFirst(pattern, 0, entry); err == 0;
             err = dos::findNext(entry)) {
            found.push_back(entry.name);
            EXPECT_EQ(entry.size, entry.name.size()) << entry.name;
        }
        EXPECT_EQ(found, names) << pattern;
    }
    std::filesystem::remove_all(elsewhere);
}

// While DOS's own handler is on the vector and the slot's DTA is the current one, the wrappers
// call 4Eh/4Fh without saving and restoring the DTA. Each step of a search (its result and the
// DTA's bytes) is the same as with the four calls a hook sees, with a DTA of the program's own,
// and as raw 4Eh/4Fh calls give it; a hook sees the registers the raw calls give.
TEST_F(DosTest, ASearchTakesTheSameStepsHoweverItIsCalled) {
    struct Step {
        uint16_t err;
        std::vector<uint8_t> dta;  // the slot's, without the search's number (new every run)
        bool operator==(const Step&) const = default;
    };
    struct Out {
        uint16_t ax, bx, cx, dx, flags;
        bool operator==(const Out&) const = default;
    };
    constexpr uint16_t kSlot = pc::Dos::kTransferSegment;
    uint8_t* const slotDta = pcm().memory().at(kSlot, pc::Dos::kDtaOffset);
    for (const char* name : {"case1.mas", "CASE2.MAS", "case3.long.name", "case5.x", ".case6"})
        put(name, name);
    std::filesystem::permissions(file("case5.x"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::create_directory(file("case7"));
    auto step = [&](uint16_t err) {
        Step s{err, std::vector<uint8_t>(slotDta, slotDta + 128)};
        std::fill(s.dta.begin() + 1, s.dta.begin() + 5, 0);
        return s;
    };
    // Each run finds "case4.gone" gone once the search has begun.
    auto begin = [&] {
        put("case4.gone", "x");
        std::memset(slotDta, 0, 128);
    };
    auto byWrappers = [&] {
        begin();
        std::vector<Step> steps;
        dos::FindData found;
        uint16_t err = dos::findFirst("*.*", 0, found);
        std::filesystem::remove(file("case4.gone"));
        for (;; err = dos::findNext(found)) {
            steps.push_back(step(err));
            if (err) return steps;
            EXPECT_EQ(found.name, reinterpret_cast<const char*>(slotDta + 0x1E));
        }
    };
    std::vector<Out> rawOut;
    auto byRawCalls = [&] {
        begin();
        std::vector<Step> steps;
        std::memcpy(pcm().memory().at(kSlot, pc::Dos::kNameOffset), "*.*", 4);
        for (uint16_t ax = 0x4E00;; ax = 0x4F00) {
            pc::Regs r;
            r.ax = ax;
            r.ds = kSlot;
            r.dx = pc::Dos::kNameOffset;
            pc::intr(0x21, r);
            if (ax == 0x4E00) std::filesystem::remove(file("case4.gone"));
            rawOut.push_back({r.ax, r.bx, r.cx, r.dx, r.flags});
            steps.push_back(step(r.carry() ? r.ax : 0));
            if (r.carry()) return steps;
        }
    };

    const std::vector<Step> raw = byRawCalls();
    ASSERT_EQ(raw.size(), 5u);  // CASE2.MAS, case1.mas, case3.long.name, case5.x, then 18
    EXPECT_EQ(raw.back().err, dos::kNoMoreFiles);
    EXPECT_EQ(byWrappers(), raw);

    std::vector<uint8_t> seen;
    std::vector<Out> hookOut;
    const pc::FarPtr previous = pc::getVector(0x21);
    pc::setVector(0x21, pc::registerHandler("test hook", [&](pc::Regs& r) {
                      const uint8_t ah = r.ah();
                      seen.push_back(ah);
                      pc::callFar(previous, r);
                      if (ah == 0x4E || ah == 0x4F)
                          hookOut.push_back({r.ax, r.bx, r.cx, r.dx, r.flags});
                  }));
    const std::vector<Step> hooked = byWrappers();
    const std::vector<uint8_t> calls = seen;
    pc::setVector(0x21, previous);
    EXPECT_EQ(hooked, raw);
    EXPECT_EQ(hookOut, rawOut);
    std::vector<uint8_t> expected;
    for (uint8_t call = 0x4E; expected.size() < 4 * raw.size(); call = 0x4F)
        expected.insert(expected.end(), {0x2F, 0x1A, call, 0x1A});
    EXPECT_EQ(calls, expected);

    // A DTA of the program's own is left as it was, and is the current one again after.
    pc::Regs r;
    r.ax = 0x1A00;
    r.ds = 0x5000;
    r.dx = 0x0100;
    pc::intr(0x21, r);
    std::memset(pcm().memory().at(0x5000, 0x0100), 0xA5, 128);
    EXPECT_EQ(byWrappers(), raw);
    r = pc::Regs{};
    r.ax = 0x2F00;
    pc::intr(0x21, r);
    EXPECT_EQ((pc::FarPtr{r.es, r.bx}), (pc::FarPtr{0x5000, 0x0100}));
    const uint8_t* own = pcm().memory().at(0x5000, 0x0100);
    EXPECT_EQ(std::count(own, own + 128, 0xA5), 128);
}

TEST_F(DosTest, FileTimeIsKeptByACopy) {
    put("source.mas", "case data");
    uint16_t src = openHandle("source.mas", dos::kReadOnly | dos::kDenyWrite);
    uint16_t date = 0, time = 0;
    ASSERT_EQ(dos::getFileTime(src, date, time), 0);
    // Give the source a known stamp first: 1999-12-31 23:58:30.
    const uint16_t kDate = ((1999 - 1980) << 9) | (12 << 5) | 31;
    const uint16_t kTime = (23 << 11) | (58 << 5) | 15;
    ASSERT_EQ(dos::setFileTime(src, kDate, kTime), 0);
    dos::close(src);

    src = openHandle("source.mas", dos::kReadOnly | dos::kDenyWrite);
    ASSERT_EQ(dos::getFileTime(src, date, time), 0);
    EXPECT_EQ(date, kDate);
    EXPECT_EQ(time, kTime);
    uint16_t dst = 0;
    ASSERT_EQ(dos::create("case1.12", 0, dst), 0);
    // Set before the data is written, as the copy does: the stamp survives the writing.
    ASSERT_EQ(dos::setFileTime(dst, date, time), 0);
    std::string bytes = readAll(src);
    uint16_t n = 0;
    ASSERT_EQ(dos::write(dst, bytes.data(), static_cast<uint16_t>(bytes.size()), n), 0);
    dos::close(dst);
    dos::close(src);

    dst = openHandle("case1.12", dos::kReadOnly);
    uint16_t d2 = 0, t2 = 0;
    ASSERT_EQ(dos::getFileTime(dst, d2, t2), 0);
    EXPECT_EQ(d2, kDate);
    EXPECT_EQ(t2, kTime);
    dos::close(dst);
    dos::FindData found;
    ASSERT_EQ(dos::findFirst("case1.12", 0, found), 0);
    EXPECT_EQ(found.date, kDate);
    EXPECT_EQ(found.time, kTime);
    EXPECT_EQ(get("case1.12"), "case data");

    // Cutting the file short after the stamp keeps the stamp too.
    dst = openHandle("case1.12", dos::kReadWrite);
    ASSERT_EQ(dos::setFileTime(dst, kDate, kTime), 0);
    uint32_t pos = 0;
    ASSERT_EQ(dos::seek(dst, 4, 0, pos), 0);
    ASSERT_EQ(dos::write(dst, "", 0, n), 0);
    dos::close(dst);
    EXPECT_EQ(get("case1.12"), "case");
    ASSERT_EQ(dos::findFirst("case1.12", 0, found), 0);
    EXPECT_EQ(found.date, kDate);
    EXPECT_EQ(found.time, kTime);
}

TEST_F(DosTest, SharingRetryAndShareCheck) {
    EXPECT_EQ(theDos().sharingRetries(), 3);
    EXPECT_EQ(theDos().sharingDelay(), 1);
    EXPECT_EQ(dos::setSharingRetry(5, 2), 0);
    EXPECT_EQ(theDos().sharingRetries(), 5);
    EXPECT_EQ(theDos().sharingDelay(), 2);
    EXPECT_TRUE(dos::shareInstalled());
    theDos().setShareInstalled(false);
    EXPECT_FALSE(dos::shareInstalled());
}

TEST_F(DosTest, SharingModesWithinOneProcess) {
    put("shared.dat", "x");
    uint16_t a = openHandle("shared.dat", dos::kReadOnly | dos::kDenyWrite);
    uint16_t h = 0;
    EXPECT_EQ(dos::open("shared.dat", dos::kReadOnly | dos::kDenyNone, h), 0);
    dos::close(h);
    EXPECT_EQ(dos::open("shared.dat", dos::kReadWrite | dos::kDenyNone, h), dos::kSharingViolation);
    EXPECT_EQ(dos::open("shared.dat", dos::kReadOnly | dos::kDenyRead, h), dos::kSharingViolation);
    dos::close(a);
    a = openHandle("shared.dat", dos::kReadWrite | dos::kDenyAll);
    EXPECT_EQ(dos::open("shared.dat", dos::kReadOnly | dos::kDenyNone, h), dos::kSharingViolation);
    dos::close(a);
    // Compatibility opens of one program share with each other, a file it has just made too.
    a = openHandle("shared.dat", dos::kReadOnly);
    uint16_t b = openHandle("shared.dat", dos::kReadWrite);
    dos::close(a);
    dos::close(b);
    ASSERT_EQ(dos::create("made.dat", 0, a), 0);
    b = openHandle("MADE.DAT", dos::kReadOnly);
    dos::close(a);  // the first handle goes; the group's hold on the file stays with the second
    EXPECT_EQ(dos::open("made.dat", dos::kReadOnly | dos::kDenyNone, h), dos::kSharingViolation);
    dos::close(b);
    EXPECT_EQ(dos::open("made.dat", dos::kReadOnly | dos::kDenyNone, h), 0);
    dos::close(h);
    EXPECT_EQ(theDos().openHandleCount(), 0);
}

TEST_F(DosTest, TooManyOpenFiles) {
    put("many.txt", "x");
    std::vector<uint16_t> handles;
    uint16_t h = 0, err = 0;
    while ((err = dos::open("many.txt", dos::kReadOnly | dos::kDenyNone, h)) == 0)
        handles.push_back(h);
    EXPECT_EQ(err, dos::kTooManyOpenFiles);
    EXPECT_EQ(handles.size(), 295u);
    for (uint16_t x : handles) dos::close(x);
}

TEST_F(DosTest, CriticalErrorGoesThroughAHookedInt24) {
    std::vector<std::pair<uint8_t, uint16_t>> calls;  // AH and DI as the handler saw them
    std::vector<uint8_t> answers = {1, 1, 3};         // retry, retry, then fail
    pc::FarPtr previous = pc::getVector(0x24);
    pc::FarPtr handler = pc::registerHandler("test int 24h", [&](pc::Regs& r) {
        calls.push_back({r.ah(), r.di});
        r.setAl(answers[std::min(calls.size() - 1, answers.size() - 1)]);
    });
    pc::setVector(0x24, handler);

    uint16_t h = 0;
    ASSERT_EQ(dos::create("crit.txt", 0, h), 0);
    theDos().injectHostError(EIO, 1);  // fails once; the retry writes
    uint16_t n = 0;
    EXPECT_EQ(dos::write(h, "abc", 3, n), 0);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first & 0x01, 1);     // a write
    EXPECT_EQ(calls[0].first & 0x38, 0x38);  // fail, retry and ignore allowed
    EXPECT_EQ(calls[0].second, 0x0A);        // write fault

    theDos().injectHostError(EROFS, 5);
    EXPECT_EQ(dos::write(h, "abc", 3, n), dos::kWriteProtected);  // retried once, then failed
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].second, 0x00);  // write-protected

    // Ignore does not pretend the data was moved.
    answers = {0};
    theDos().injectHostError(EIO, 1);
    char c;
    EXPECT_EQ(dos::read(h, &c, 1, n), dos::kReadFault);
    dos::close(h);
    pc::setVector(0x24, previous);
    EXPECT_EQ(get("crit.txt"), "abc");
}

TEST_F(DosTest, DefaultCriticalErrorHandlerFailsQuietly) {
    theDos().injectHostError(EROFS, 1);
    uint16_t h = 0;
    EXPECT_EQ(dos::create("ro.txt", 0, h), dos::kWriteProtected);
    EXPECT_EQ(dos::create("ro.txt", 0, h), 0);
    // A full disk is a short count, not an error.
    theDos().injectHostError(ENOSPC, 1);
    uint16_t n = 7;
    EXPECT_EQ(dos::write(h, "abc", 3, n), 0);
    EXPECT_EQ(n, 0);
    dos::close(h);
}

TEST_F(DosTest, TerminateGoesThroughTheExitPath) {
    pc::Regs r;
    r.ax = 0x4C07;
    try {
        pc::intr(0x21, r);
        FAIL() << "4Ch returned";
    } catch (const pc::ProcessExit& e) {
        EXPECT_EQ(e.code, 7);
    }
    r = pc::Regs{};
    EXPECT_THROW(pc::intr(0x20, r), pc::ProcessExit);
}

TEST_F(DosTest, ExecRunsTheShellAndKeepsItsReturnCode) {
    setenv("SHELL", "/bin/sh", 1);
    EXPECT_EQ(dos::commandInterpreter(), "/bin/sh");
    EXPECT_EQ(dos::exec(dos::commandInterpreter(), "/C echo ran > shell.out; exit 3"), 0);
    EXPECT_EQ(dos::childReturnCode() & 0xFF, 3);
    EXPECT_EQ(get("shell.out"), "ran\n");
    EXPECT_EQ(dos::exec("C:\\COMMAND.COM", "/c exit 0"), 0);
    EXPECT_EQ(dos::childReturnCode(), 0);
    EXPECT_EQ(dos::exec("nosuchprogram.exe", ""), dos::kFileNotFound);
    // Another program gets the tail's words as its arguments, with no shell to read them.
    EXPECT_EQ(dos::exec("/bin/touch", "semi;colon"), 0);
    EXPECT_TRUE(std::filesystem::exists(file("semi;colon")));
    EXPECT_FALSE(std::filesystem::exists(file("semi")));
    EXPECT_EQ(dos::exec(dos::commandInterpreter(), std::string(300, 'x')), dos::kInvalidFormat);
}

}  // namespace

namespace {

TEST_F(DosTest, OnlyRegularFilesOpenAndAFifoNeverWaitsForItsWriter) {
    ASSERT_EQ(::mkfifo(file("DOOR.SYS").c_str(), 0644), 0);
    std::filesystem::create_directory(file("NODE1"));
    std::filesystem::create_symlink("DOOR.SYS", file("LINK.SYS"));
    uint16_t h = 0;
    // Spelt as on the disk, a name only read is opened before it is looked at; in another
    // spelling or through a link it is looked at first.
    for (const char* name : {"door.sys", "DOOR.SYS", "LINK.SYS", "NODE1/../DOOR.SYS"})
        for (uint8_t mode : {dos::kReadOnly, dos::kWriteOnly, dos::kReadWrite}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(mode));
            EXPECT_EQ(dos::open(name, mode, h), dos::kNotDiskFile);
        }
    EXPECT_EQ(dos::open("NODE1", dos::kReadOnly, h), dos::kAccessDenied);
    EXPECT_EQ(dos::openOrCreate("DOOR.SYS", dos::kReadOnly, 0, dos::kIfExistsOpen, h),
              dos::kNotDiskFile);
    EXPECT_EQ(dos::create("DOOR.SYS", 0, h), dos::kNotDiskFile);
    EXPECT_EQ(dos::open("/dev/zero", dos::kReadOnly, h), dos::kNotDiskFile);
    EXPECT_EQ(theDos().openHandleCount(), 0);
}

TEST_F(DosTest, TrueNameFollowsEveryLinkToTheFileItStandsFor) {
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

TEST_F(DosTest, CommitPutsAFilesDataOnTheDisk) {
    uint16_t h = 0;
    ASSERT_EQ(dos::create("DATA.FIL", 0, h), 0);
    uint16_t written = 0;
    ASSERT_EQ(dos::write(h, "abc", 3, written), 0);
    EXPECT_EQ(dos::commit(h), 0);
    theDos().injectHostError(ENOSPC);
    EXPECT_EQ(dos::commit(h), dos::kDiskFull);
    dos::close(h);
    EXPECT_EQ(dos::commit(h), dos::kInvalidHandle);
    EXPECT_EQ(get("DATA.FIL"), "abc");
}

}  // namespace
