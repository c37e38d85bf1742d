// The handle services: open, create, read ahead, read, write, seek, rename, the file's time,
// commit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/platform/dos/dos_fixture.h"

namespace {

namespace dos = pc::dos;

class DosFilesTest : public dostest::DosFixture {};

// A handle that reads with writers denied reads ahead; what it gives, and where a seek puts
// it, are as for any other handle.
TEST_F(DosFilesTest, AReadAheadGivesTheBytesInOrderAndSeeksFromTheHandlesOwnPlace) {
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

TEST_F(DosFilesTest, ReadWriteSeekAndTruncate) {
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

TEST_F(DosFilesTest, CreateNewAndRename) {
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

TEST_F(DosFilesTest, FileTimeIsKeptByACopy) {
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

TEST_F(DosFilesTest, OnlyRegularFilesOpenAndAFifoNeverWaitsForItsWriter) {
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

TEST_F(DosFilesTest, CommitPutsAFilesDataOnTheDisk) {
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
