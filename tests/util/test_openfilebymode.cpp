// Opening a file by its mode letter.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "door/doorstate.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/pc.h"
#include "tests/support/LocalDoorWorld.h"
#include "util/openfilebymode.h"

namespace {

namespace fs = std::filesystem;

// Carries one file through a failed read, a write and a read back in a started local door, so the
// steps depend on their order.
class OpenByMode : public localdoor::LocalDoorWorld {};

TEST_F(OpenByMode, OpenFileByMode) {
    startLocalDoor();
    // Must come before the "O" open below, which creates this file.
    EXPECT_EQ(lk::OpenFileByMode("absent.txt", "I", 0, 0), -1);
    EXPECT_TRUE(screenShows("File not found - Please report to sysop!"));
    EXPECT_FALSE(fs::exists(file("absent.txt")));

    float out = lk::OpenFileByMode("absent.txt", "O", 0, 0);
    ASSERT_GE(out, 1);
    pc::files::printLine(int(out), "hello");
    pc::files::close(int(out));
    EXPECT_EQ(get("absent.txt"), "hello\r\n");

    float in = lk::OpenFileByMode("absent.txt", "I", 1, 0);
    EXPECT_EQ(pc::files::lineInput(int(in)), "hello");
    pc::files::close(int(in));

    float r = lk::OpenFileByMode("records.dat", "R", 0, 10);
    // Records count from 1 and are 10 bytes here, so record 2 starts at offset (2 - 1) * 10 = 10,
    // where the substr begins.
    pc::files::putRecord(int(r), 2, "0123456789");
    pc::files::close(int(r));
    EXPECT_EQ(get("records.dat").substr(10), "0123456789");

    // Another letter opens nothing but still names the number it would have used.
    float none = lk::OpenFileByMode("other.txt", "X", 0, 0);
    EXPECT_GE(none, 1);
    // A result of 1 or more is thus no proof of an open file.
    EXPECT_FALSE(pc::files::isOpen(int(none)));
    EXPECT_FALSE(fs::exists(file("other.txt")));
}

}  // namespace
