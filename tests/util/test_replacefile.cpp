// Files replaced whole: the side file beside the file a link names, the rename, and what every
// failure leaves (the old file, no side file); a file rewritten in place on a full disk and under
// a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/host/host_signals.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"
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

// A child process in a mount namespace of its own (and a user namespace when not root), where
// `setUp` runs with the namespace's privileges (mounting, say) and `body` with every capability
// dropped, so that a directory's mode binds it as it binds a BBS's user, root or not. What the
// child found comes back as text: empty when every check held, "skip: why" when the namespace
// cannot be had.
class Isolated {
  public:
    static std::string run(const std::function<std::string()>& setUp,
                           const std::function<std::string()>& body) {
        int report[2];
        if (::pipe(report) != 0) return "no pipe";
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            std::string said = enter(uid, gid);
            if (said.empty()) said = setUp();
            if (said.empty()) said = dropCapabilities() ? body() : "capabilities not dropped";
            (void)!::write(report[1], said.data(), said.size());
            ::_exit(0);
        }
        ::close(report[1]);
        std::string said;
        char buffer[512];
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
        ::close(report[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status))
            said += " (the child did not exit: status " + std::to_string(status) + ")";
        return said;
    }

  private:
    static bool writeFile(const char* path, const std::string& text) {
        std::ofstream out(path);
        out << text;
        return static_cast<bool>(out.flush());
    }
    static std::string enter(uid_t uid, gid_t gid) {
        if (uid != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return "skip: no user namespace here (" + std::string(std::strerror(errno)) + ")";
            if (!writeFile("/proc/self/setgroups", "deny") ||
                !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                return "skip: the user namespace takes no uid map";
        } else if (::unshare(CLONE_NEWNS) != 0) {
            return "skip: no mount namespace here (" + std::string(std::strerror(errno)) + ")";
        }
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "skip: mounts cannot be made private here";
        return "";
    }
    static bool dropCapabilities() {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        return ::syscall(SYS_capset, &header, data) == 0;
    }
};

// Skips the test on a child's "skip: ..." (with its reason), fails it on any other report.
#define EXPECT_ISOLATED(report)                                           \
    do {                                                                  \
        const std::string said = (report);                                \
        if (said.rfind("skip: ", 0) == 0) GTEST_SKIP() << said.substr(6); \
        EXPECT_EQ(said, "");                                              \
    } while (0)

class InPlace : public ReplaceFileTest {
  protected:
    static lk::ReplaceOptions inPlaceOptions() {
        lk::ReplaceOptions options;
        options.rewriteInPlace = true;
        options.holdSignals = true;
        return options;
    }
    // The node directory that takes no side file, once the capabilities are gone.
    void makeNode(const std::string& bytes) {
        fs::create_directories(file("disk/node"));
        put("disk/node/DOOR.SYS", bytes);
        fs::permissions(file("disk/node"), fs::perms(0555));
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(file("disk/node"), fs::perms(0755), ec);
        ReplaceFileTest::TearDown();
    }
};

TEST_F(InPlace, AFullDiskLeavesTheFileAsItWas) {
    // The old file takes one page of a 16-page tmpfs, a filler the rest but `freePages`; the new
    // content needs two pages more than the old.
    const std::string old(3000, 'o'), fresh(9000, 'n');
    const struct {
        int freePages;
        bool replaced;
    } levels[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto& level : levels) {
        SCOPED_TRACE("pages free: " + std::to_string(level.freePages));
        fs::create_directories(file("disk"));
        const auto setUp = [&]() -> std::string {
            if (::mount("tmpfs", file("disk").c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
                return "skip: tmpfs cannot be mounted here (" + std::string(std::strerror(errno)) +
                       ")";
            build(pc::Adapter::Vga, "");  // a machine whose directory handles see the mount
            makeNode(old);
            const int filler = ::open(file("disk/filler").c_str(), O_WRONLY | O_CREAT, 0644);
            const std::string page(4096, 'f');
            off_t size = 0;
            for (ssize_t n; (n = ::write(filler, page.data(), page.size())) > 0;) size += n;
            if (::ftruncate(filler, size - 4096 * level.freePages) != 0) return "no truncate";
            ::close(filler);
            return "";
        };
        const auto body = [&]() -> std::string {
            std::string failure;
            try {
                lk::replaceFile("disk/node/DOOR.SYS", fresh, inPlaceOptions());
            } catch (const pc::FileError& e) {
                failure = e.what();
            }
            const std::string now = get("disk/node/DOOR.SYS");
            if (level.replaced) {
                if (!failure.empty()) return "not replaced: " + failure;
                if (now != fresh) return "replaced wrong: " + std::to_string(now.size()) + " bytes";
            } else {
                if (failure != "Disk full: disk/node/DOOR.SYS") return "failure said: " + failure;
                if (now != old) return "changed: now " + std::to_string(now.size()) + " bytes";
            }
            return "";
        };
        EXPECT_ISOLATED(Isolated::run(setUp, body));
        if (HasFatalFailure() || IsSkipped()) return;
    }
}

// A terminating signal that comes between the write and the setting of the file's end waits for
// the rewrite: the file is all new (the old content was longer, so a cut would leave its tail),
// no side file is left, and the signal is there to be taken up once the file is whole.
TEST_F(InPlace, ASignalWaitsForTheRewrite) {
    const std::string old = "COM1:\r\n9600\r\nan old and longer tail that a cut would leave\r\n";
    const std::string fresh = "COM1:\r\n 9600 \r\n";
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "through the side file");
        const auto setUp = [&]() -> std::string {
            makeNode(old);
            if (!inPlace) fs::permissions(file("disk/node"), fs::perms(0755));
            return "";
        };
        const auto body = [&]() -> std::string {
            bool raised = false;
            pcm().dos().afterEachWrite([&] {
                if (!raised) ::raise(SIGTERM);
                raised = true;
            });
            try {
                lk::replaceFile("disk/node/DOOR.SYS", fresh, inPlaceOptions());
            } catch (const pc::ProcessExit& exit) {
                return "ended in the rewrite with " + std::to_string(exit.code) + ", the file " +
                       (get("disk/node/DOOR.SYS") == old ? "as it was" : "torn");
            }
            if (!raised) return "nothing was written";
            if (get("disk/node/DOOR.SYS") != fresh) return "not replaced whole";
            if (fs::exists(file("disk/node/DOOR.SY$"))) return "side file left";
            if (pc::hostsignals::takeTermination() != SIGTERM) return "the signal was lost";
            return "";
        };
        EXPECT_ISOLATED(Isolated::run(setUp, body));
    }
}

// What a failed rewrite in place says of the file: unchanged when it failed before its first
// byte (the BBS keeps its file), changed once a byte was written.
TEST_F(InPlace, AFailureTellsWhetherTheFileWasChanged) {
    const std::string old = "an old content longer than the new\r\n";
    const auto setUp = [&]() -> std::string {
        makeNode(old);
        return "";
    };
    const auto body = [&]() -> std::string {
        {
            lk::ReplacementFile out("disk/node/DOOR.SYS", inPlaceOptions());
            pcm().dos().injectHostError(EIO);
            try {
                out.write("new\r\n");
                return "the first write did not fail";
            } catch (const pc::FileError&) {
            }
            if (out.changedInPlace()) return "said changed before any byte";
            if (get("disk/node/DOOR.SYS") != old) return "changed";
        }
        lk::ReplacementFile out("disk/node/DOOR.SYS", inPlaceOptions());
        out.write("new ");
        pcm().dos().injectHostError(EIO);
        try {
            out.write("content\r\n");
            return "the second write did not fail";
        } catch (const pc::FileError&) {
        }
        return out.changedInPlace() ? "" : "said unchanged after a byte";
    };
    EXPECT_ISOLATED(Isolated::run(setUp, body));
}

TEST_F(ReplaceFileTest, KeepsTheOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
    put("DOOR.SYS", "the BBS user's");
    ASSERT_EQ(::chown(file("DOOR.SYS").c_str(), 4321, 8765), 0);
    lk::replaceFile("DOOR.SYS", "written back by root");
    struct stat st {};
    ASSERT_EQ(::stat(file("DOOR.SYS").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(get("DOOR.SYS"), "written back by root");
}

}  // namespace
