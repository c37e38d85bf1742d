// "user.mdr" records: the fields the run writes and the bytes it leaves alone.
#include <gtest/gtest.h>

#include "app/userrecord.h"
#include "platform/runtime/basic_file.h"
#include "tests/support/TestWorld.h"

namespace {

// Byte i is seed + i % 50, so a shifted field shows up, and records made from different seeds
// differ at every position.
std::string patterned(char seed) {
    std::string b(gh::kUserRecordLength, '\0');
    for (int i = 0; i < gh::kUserRecordLength; ++i) b[i] = char(seed + i % 50);
    return b;
}

TEST(UserRecord, DailyFieldsAndNothingElse) {
    gh::UserRecord r;
    r.bytes = patterned('A');
    const std::string before = r.bytes;
    gh::resetDailyFields(r);
    // The same eleven bytes as "0   1 28 21", spelled out so that the blanks can be counted.
    EXPECT_EQ(r.bytes.substr(70, 11), std::string("\x30\x20\x20\x20\x31\x20\x32\x38\x20\x32\x31"));
    EXPECT_EQ(r.bytes.substr(0, 70), before.substr(0, 70));
    EXPECT_EQ(r.bytes.substr(81), before.substr(81));
    EXPECT_EQ(r.bytes.size(), 101u);
}

TEST(UserRecord, FieldsAreCutAndPadded) {
    gh::UserRecord r;
    r.bytes = patterned('a');
    // Sixteen characters go in and the ten that fit, bytes 40 to 49, are kept.
    r.setField(gh::kDayStamp, "12-31-2026-extra");
    EXPECT_EQ(r.dayStamp(), "12-31-2026");
    r.setField(gh::kDailyCount, "7");
    // A short value is filled up with blanks to the field's three bytes, 70 to 72.
    EXPECT_EQ(r.field(gh::kDailyCount), "7  ");
    // Bytes 39, 50 and 73 border the two fields, so a write that ran over either would change one
    // of them.
    EXPECT_EQ(r.bytes[39], patterned('a')[39]);
    EXPECT_EQ(r.bytes[50], patterned('a')[50]);
    EXPECT_EQ(r.bytes[73], patterned('a')[73]);
}

class UserFile : public testworld::TestWorld {};

TEST_F(UserFile, RecordsByNumberAndZerosPastTheEnd) {
    put("user.mdr", patterned('A') + patterned('B'));
    int f = gh::openUserFile("user.mdr");
    EXPECT_EQ(gh::userRecordsInFile(f), 2);
    gh::UserRecord r;
    gh::readUserRecord(f, 2, r);
    EXPECT_EQ(r.bytes, patterned('B'));
    // r still holds record 2 here, so a read past the end has to overwrite all 101 bytes, not
    // leave them as they were.
    gh::readUserRecord(f, 3, r);
    EXPECT_EQ(r.bytes, std::string(101, '\0'));
    gh::readUserRecord(f, 1, r);
    gh::resetDailyFields(r);
    gh::writeUserRecord(f, 1, r);
    // Closed before the file is read back by name.
    pc::files::close(f);
    std::string after = get("user.mdr");
    ASSERT_EQ(after.size(), 202u);
    EXPECT_EQ(after.substr(0, 101), r.bytes);
    EXPECT_EQ(after.substr(101), patterned('B'));
}

TEST_F(UserFile, MissingFileIsCreatedEmpty) {
    int f = gh::openUserFile("user.mdr");
    // Opening creates the missing file, and an empty one counts as no records.
    EXPECT_EQ(gh::userRecordsInFile(f), 0);
    pc::files::close(f);
    EXPECT_TRUE(std::filesystem::exists(file("user.mdr")));
    EXPECT_EQ(get("user.mdr"), "");
}

TEST_F(UserFile, AShortLastRecordCounts) {
    put("user.mdr", patterned('A') + patterned('B').substr(0, 60));
    int f = gh::openUserFile("user.mdr");
    // 161 bytes are one full record and 60 bytes of another; the count rounds up to 2.
    EXPECT_EQ(gh::userRecordsInFile(f), 2);
    gh::UserRecord r;
    gh::readUserRecord(f, 2, r);
    EXPECT_EQ(r.bytes.substr(0, 60), patterned('B').substr(0, 60));
    EXPECT_EQ(r.bytes.substr(60), std::string(41, '\0'));
    pc::files::close(f);
}

}  // namespace
