// The DTA and the exec parameter block, byte for byte and back.
#include <gtest/gtest.h>

#include <memory>

#include "platform/dos/dos_records.h"
#include "platform/pc/memory.h"

namespace {

namespace rec = pc::dosrecords;

// Writes DOS records into a fresh pc::Memory, checks single bytes at their offsets, and reads the
// records back through the matching function. The byte checks matter because a writer and reader
// sharing one mistake would still agree with each other.
TEST(DosRecords, DtaBytesAndBack) {
    auto memory = std::make_unique<pc::Memory>();
    pc::dos::FindData entry;
    entry.attributes = pc::dos::kAttrArchive | pc::dos::kAttrReadOnly;
    // 23:58:30 is 23 << 11 | 58 << 5 | 15, seconds being halved; the date below is 1999-12-31, as
    // 19 << 9 | 12 << 5 | 31.
    entry.time = 0xBF4F;
    entry.date = 0x279F;
    entry.size = 0x01020304;
    entry.name = "case1.12";
    rec::setSearchState(entry, 77, 5);
    rec::writeDta(*memory, 0x9000, 0x0200, entry);

    const uint8_t* dta = memory->at(0x9000, 0x0200);
    EXPECT_EQ(dta[0], 3);
    // Archive 20h and read-only 01h together.
    EXPECT_EQ(dta[0x15], 0x21);
    EXPECT_EQ(dta[0x16], 0x4F);
    EXPECT_EQ(dta[0x17], 0xBF);
    EXPECT_EQ(dta[0x1A], 0x04);
    EXPECT_EQ(dta[0x1D], 0x01);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dta + 0x1E)), "case1.12");

    pc::dos::FindData back = rec::readDta(*memory, 0x9000, 0x0200);
    EXPECT_EQ(back.attributes, entry.attributes);
    EXPECT_EQ(back.time, entry.time);
    EXPECT_EQ(back.date, entry.date);
    EXPECT_EQ(back.size, entry.size);
    EXPECT_EQ(back.name, entry.name);
    uint32_t id = 0, next = 0;
    rec::searchState(back, id, next);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(next, 5u);
}

TEST(DosRecords, LongNamesAreBoundedAndMemoryWraps) {
    auto memory = std::make_unique<pc::Memory>();
    pc::dos::FindData entry;
    entry.name = std::string(300, 'n');
    // FFFF:FFF0 is linear 10FFE0h, and the offset itself passes FFFFh after 16 bytes, inside the
    // record.
    rec::writeDta(*memory, 0xFFFF, 0xFFF0, entry);  // runs past the first megabyte
    pc::dos::FindData back = rec::readDta(*memory, 0xFFFF, 0xFFF0);
    EXPECT_EQ(back.name, std::string(rec::kLongestFoundName, 'n'));
}

TEST(DosRecords, ExecBlockAndTail) {
    auto memory = std::make_unique<pc::Memory>();
    rec::writeExecBlock(*memory, 0x9000, 0x0300, "/C dir");
    const uint8_t* block = memory->at(0x9000, 0x0300);
    EXPECT_EQ(block[2] | (block[3] << 8), 0x0310);  // the tail's far pointer
    EXPECT_EQ(block[4] | (block[5] << 8), 0x9000);
    const uint8_t* tail = memory->at(0x9000, 0x0310);
    // The count leaves out the closing carriage return, which the next check includes as its
    // seventh character.
    EXPECT_EQ(tail[0], 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail + 1), 7), "/C dir\r");
    EXPECT_EQ(rec::readExecTail(*memory, 0x9000, 0x0300), "/C dir");
    // Written over the longer tail, so old text read back would show.
    rec::writeExecBlock(*memory, 0x9000, 0x0300, "");
    EXPECT_EQ(rec::readExecTail(*memory, 0x9000, 0x0300), "");
}

}  // namespace
