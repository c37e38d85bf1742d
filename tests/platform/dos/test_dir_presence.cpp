// What one process tells another about the directories it has files open in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/dos/dir_presence.h"

namespace {

std::string scratchDirectory(const char* name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("gh-presence-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

TEST(DirPresenceTest, AnotherOpenersWordIsSeenAndOnesOwnIsNot) {
    const std::string dir = scratchDirectory("seen");
    const std::string otherSpelling = dir + "/../" + dir.substr(dir.rfind('/') + 1);
    pc::DirPresence self, other;  // two descriptors: two nodes, as far as the locks go
    self.announce(dir);
    EXPECT_FALSE(self.othersMayBeIn(dir));
    EXPECT_TRUE(other.othersMayBeIn(otherSpelling));  // the directory's own lock, by any path
    other.announce(otherSpelling);
    EXPECT_TRUE(self.othersMayBeIn(dir));
    std::filesystem::remove_all(dir);
}

TEST(DirPresenceTest, ADirectorySomeMaySearchButNotReadIsNeverTakenAsFree) {
    const std::string dir = scratchDirectory("searchonly");
    ASSERT_EQ(::chmod(dir.c_str(), 0711), 0);
    pc::DirPresence self;
    EXPECT_TRUE(self.othersMayBeIn(dir));
    ::chmod(dir.c_str(), 0755);
    pc::DirPresence later;
    EXPECT_FALSE(later.othersMayBeIn(dir));
    std::filesystem::remove_all(dir);
}

}  // namespace
