// A write of nothing past a file's end moves the end there and takes the room on the disk, as DOS
// takes the clusters: on a disk without the room it is "Disk full" and the file stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/platform/dos/dos_fixture.h"

namespace {

namespace dos = pc::dos;

class DosTakeRoomTest : public dostest::DosFixture {
  protected:
    // Sets the end of data.bin at `end` (from its start); the DOS error.
    uint16_t setEndAt(uint32_t end) {
        const uint16_t h = openHandle("data.bin", dos::kReadWrite);
        uint32_t at = 0;
        uint16_t written = 0;
        EXPECT_EQ(dos::seek(h, static_cast<int32_t>(end), 0, at), 0);
        const uint16_t err = dos::write(h, nullptr, 0, written);
        EXPECT_EQ(dos::close(h), 0);
        return err;
    }
};

TEST_F(DosTakeRoomTest, PastTheEndTheRoomIsTakenOrTheFileStaysAsItWas) {
    put("data.bin", "old content");
    theDos().limitDiskSpace(100);
    EXPECT_EQ(setEndAt(5000), dos::kDiskFull);
    EXPECT_EQ(get("data.bin"), "old content");

    EXPECT_EQ(setEndAt(100), 0);  // the room there was
    EXPECT_EQ(get("data.bin"), "old content" + std::string(89, '\0'));
    struct stat st {};
    ASSERT_EQ(::stat(file("data.bin").c_str(), &st), 0);
    EXPECT_GE(st.st_blocks * 512, 100) << "the room is on the disk, not a hole";

    theDos().limitDiskSpace(0);  // shortening needs none
    EXPECT_EQ(setEndAt(3), 0);
    EXPECT_EQ(get("data.bin"), "old");
}

}  // namespace
