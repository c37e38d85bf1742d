// Files replaced whole: the side file beside the file a link names, the rename, and what every
// failure leaves (the old file, no side file).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/Dos.h"
#include "platform/runtime/DosApi.h"
#include "platform/runtime/FileError.h"
#include "tests/support/TestWorld.h"
#include "util/replacefile.h"

namespace {

namespace fs = std::filesystem;

class ReplaceFileTest : public testworld::TestWorld {
  protected:
    // Every name in the scratch directory and its subdirectories.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            all.push_back(e.path().lexically_relative(dir_).string());
        std::sort(all.begin(), all.end());
        return all;
    }
    std::string failureOf(const std::function<void()>& step) {
        try {
            step();
        } catch (const pc::FileError& e) {
            return e.what();
        }
        return "no failure";
    }
};

TEST_F(ReplaceFileTest, ReplacesWholeUnderItsSideNameAndLeavesNoSideFile) {
    put("open.fil", " 1 \r\n");
    {
        lk::ReplacementFile out("open.fil", {.sideName = "open.$$$"});
        out.write(" 0 \r\n");
        EXPECT_TRUE(fs::exists(file("open.$$$")));  // the new content waits beside the old
        EXPECT_EQ(get("open.fil"), " 1 \r\n");
        out.commit();
    }
    EXPECT_EQ(get("open.fil"), " 0 \r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"open.fil"});

    // The new file keeps the old one's access (a drop file the BBS shares by group).
    fs::permissions(file("open.fil"), fs::perms(0660));
    lk::replaceFile("open.fil", " 1 \r\n", {.sideName = "open.$$$"});
    EXPECT_EQ(fs::status(file("open.fil")).permissions(), fs::perms(0660));

    lk::replaceFile("case1.mas", "new file");  // a name not there yet
    EXPECT_EQ(get("case1.mas"), "new file");
    EXPECT_FALSE(fs::exists(file("case1.ma$")));
}

TEST_F(ReplaceFileTest, FollowsLinksAndReplacesTheTargetInItsOwnDirectory) {
    fs::create_directories(file("node1"));
    fs::create_directories(file("bbs"));
    put("bbs/DOOR.SYS", "old");
    fs::create_symlink("../bbs/DOOR.SYS", file("node1/door.sys"));
    fs::create_symlink("node1/door.sys", file("DOOR.SYS"));  // a chain of two links
    lk::ReplaceOptions options;
    options.sideName = "DOOR.SY$";
    {
        lk::ReplacementFile out("door.sys", options);  // any case, as DOS names go
        EXPECT_EQ(out.target(), fs::canonical(file("bbs/DOOR.SYS")).string());
        out.write("new");
        EXPECT_TRUE(fs::exists(file("bbs/DOOR.SY$")));
        out.commit();
    }
    EXPECT_TRUE(fs::is_symlink(file("DOOR.SYS")));
    EXPECT_TRUE(fs::is_symlink(file("node1/door.sys")));
    EXPECT_EQ(get("bbs/DOOR.SYS"), "new");

    // A link whose target is not there yet: the target is made, the link kept.
    fs::create_symlink("bbs/open.fil", file("open.fil"));
    lk::replaceFile("open.fil", " 1 \r\n", {.sideName = "open.$$$"});
    EXPECT_TRUE(fs::is_symlink(file("open.fil")));
    EXPECT_EQ(get("bbs/open.fil"), " 1 \r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"DOOR.SYS", "bbs", "bbs/DOOR.SYS", "bbs/open.fil",
                                                 "node1", "node1/door.sys", "open.fil"}));
}

TEST_F(ReplaceFileTest, EveryFailureLeavesTheOldFileAndNoSideFile) {
    put("open.fil", "old");
    put("open.$$$", "left by a killed run");
    lk::ReplaceOptions options;
    options.sideName = "open.$$$";

    // A full disk while writing.
    EXPECT_EQ(failureOf([&] {
                  lk::ReplacementFile out("open.fil", options);
                  pcm().dos().injectHostError(ENOSPC);
                  out.write("new");
              }),
              "Disk full: open.$$$");
    EXPECT_EQ(names(), std::vector<std::string>{"open.fil"});

    // Anything else that leaves the step before the commit.
    EXPECT_THROW(
        {
            lk::ReplacementFile out("open.fil", options);
            out.write("new");
            throw std::runtime_error("the run stops");
        },
        std::runtime_error);
    EXPECT_EQ(names(), std::vector<std::string>{"open.fil"});

    // A read-only target keeps its attribute: the rename is refused.
    fs::permissions(file("open.fil"), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(failureOf([&] { lk::replaceFile("open.fil", "new", options); }),
              "Permission denied: open.fil");
    EXPECT_EQ(get("open.fil"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"open.fil"});

    // A directory that is not there.
    EXPECT_EQ(failureOf([&] { lk::replaceFile("nowhere/open.fil", "new"); }),
              "Path not found: nowhere/open.fil");
}

TEST_F(ReplaceFileTest, TheDateAndTimeAreSetBeforeTheRename) {
    const pc::dos::DateTime t{2003, 4, 5, 6, 7, 8, 0};
    const auto date = static_cast<uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
    const auto time = static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
    lk::ReplacementFile out("cord1.394");
    out.write("copy");
    out.commit(lk::FileStamp{date, time});
    pc::dos::FindData found;
    ASSERT_EQ(pc::dos::findFirst("cord1.394", pc::dos::kAttrAll, found), 0);
    EXPECT_EQ(found.date, date);
    EXPECT_EQ(found.time, time);
    EXPECT_EQ(get("cord1.394"), "copy");
}

TEST_F(ReplaceFileTest, AProcessEndingMidwayLeavesNoSideFile) {
    put("case1.mas", "old");
    lk::ReplacementFile out("case1.mas");
    out.write("half of the ne");
    EXPECT_THROW(pcm().exitProcess(143), pc::ProcessExit);  // as a SIGTERM taken up at a DOS call
    EXPECT_EQ(names(), std::vector<std::string>{"case1.mas"});
    EXPECT_EQ(get("case1.mas"), "old");
}

TEST_F(ReplaceFileTest, WithNoRoomForASideFileTheFileIsRewrittenInPlaceWhenAllowed) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write in any directory";
    fs::create_directories(file("node"));
    put("node/DOOR.SYS", "a longer old content\r\n");
    fs::permissions(file("node"), fs::perms(0555));
    lk::ReplaceOptions options;
    EXPECT_EQ(failureOf([&] { lk::replaceFile("node/DOOR.SYS", "new\r\n", options); }),
              "Permission denied: node/DOOR.SY$");
    EXPECT_EQ(get("node/DOOR.SYS"), "a longer old content\r\n");

    options.rewriteInPlace = true;
    lk::replaceFile("node/DOOR.SYS", "new\r\n", options);
    EXPECT_EQ(get("node/DOOR.SYS"), "new\r\n");
    fs::permissions(file("node"), fs::perms(0755));
    EXPECT_EQ(names(), (std::vector<std::string>{"node", "node/DOOR.SYS"}));
}

}  // namespace
