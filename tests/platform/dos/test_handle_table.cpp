// The handles: their limit, and nothing kept of files closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/dos/dos_fixture.h"

namespace {

namespace dos = pc::dos;

class HandleTableTest : public dostest::DosFixture {};

// A night's run creates thousands of files one after another: what it remembers of them stays
// as small as the files it has open.
TEST_F(HandleTableTest, ClosedFilesLeaveNothingBehind) {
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

TEST_F(HandleTableTest, TooManyOpenFiles) {
    put("many.txt", "x");
    std::vector<uint16_t> handles;
    uint16_t h = 0, err = 0;
    while ((err = dos::open("many.txt", dos::kReadOnly | dos::kDenyNone, h)) == 0)
        handles.push_back(h);
    EXPECT_EQ(err, dos::kTooManyOpenFiles);
    EXPECT_EQ(handles.size(), 295u);
    for (uint16_t x : handles) dos::close(x);
}

}  // namespace
