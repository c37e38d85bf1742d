// Sharing modes: within one process, and between two processes as two DOS nodes under SHARE
// see them (a child holds the file open while the parent tries its opens).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"
#include "tests/platform/dos/dos_fixture.h"
#include "tests/support/TestWorld.h"

namespace {

namespace dos = pc::dos;

class DosSharingTest : public testworld::TestWorld {
  protected:
    // Forks a child that opens `name` with `mode` (or with each of `modes` in turn) and holds it
    // until release().
    void hold(const std::string& name, uint8_t mode) { hold(name, std::vector<uint8_t>{mode}); }
    void hold(const std::string& name, const std::vector<uint8_t>& modes) {
        int ready[2], gate[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(gate), 0);
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(gate[1]);
            uint16_t h = 0;
            uint8_t result = 0;
            for (uint8_t mode : modes)
                if (!result) result = static_cast<uint8_t>(dos::open(name, mode, h));
            (void)!::write(ready[1], &result, 1);
            char c;
            (void)!::read(gate[0], &c, 1);  // returns when the parent closes its end
            _exit(0);
        }
        ::close(ready[1]);
        ::close(gate[0]);
        gate_ = gate[1];
        uint8_t result = 0xFF;
        ASSERT_EQ(::read(ready[0], &result, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(result, 0) << "the child could not open " << name;
    }

    void release() {
        if (child_ <= 0) return;
        ::close(gate_);
        int status = 0;
        waitpid(child_, &status, 0);
        child_ = -1;
    }

    void TearDown() override {
        release();
        TestWorld::TearDown();
    }

    static uint16_t tryOpen(const std::string& name, uint8_t mode) {
        uint16_t h = 0;
        uint16_t err = dos::open(name, mode, h);
        if (!err) dos::close(h);
        return err;
    }

    pid_t child_ = -1;
    int gate_ = -1;
};

struct Attempt {
    uint8_t mode;
    uint16_t error;
};

TEST_F(DosSharingTest, OpensAgainstAnotherNodesOpen) {
    struct Case {
        uint8_t held;
        std::vector<Attempt> attempts;
    } cases[] = {
        // Deny-write against reading: others may read, nobody may write.
        {dos::kReadOnly | dos::kDenyWrite,
         {{dos::kReadOnly | dos::kDenyNone, 0},
          {dos::kReadOnly | dos::kDenyWrite, 0},
          {dos::kReadOnly | dos::kShareCompat, 0},
          {dos::kReadWrite | dos::kDenyNone, dos::kSharingViolation},
          {dos::kWriteOnly | dos::kShareCompat, dos::kSharingViolation},
          {dos::kReadOnly | dos::kDenyRead, dos::kSharingViolation}}},
        // Two nodes reading one configuration in compatibility mode.
        {dos::kReadOnly | dos::kShareCompat,
         {{dos::kReadOnly | dos::kShareCompat, 0},
          {dos::kReadOnly | dos::kDenyNone, 0},
          {dos::kReadWrite | dos::kShareCompat, dos::kSharingViolation}}},
        // A node writing in compatibility mode has the file to itself.
        {dos::kReadWrite | dos::kShareCompat,
         {{dos::kReadOnly | dos::kShareCompat, dos::kSharingViolation},
          {dos::kReadOnly | dos::kDenyNone, dos::kSharingViolation}}},
        // Shared files: read and write along, but not lock the other out.
        {dos::kReadWrite | dos::kDenyNone,
         {{dos::kReadWrite | dos::kDenyNone, 0},
          {dos::kReadOnly | dos::kDenyWrite, dos::kSharingViolation},
          {dos::kReadOnly | dos::kDenyAll, dos::kSharingViolation}}},
        {dos::kReadOnly | dos::kDenyAll,
         {{dos::kReadOnly | dos::kDenyNone, dos::kSharingViolation}}},
        // Deny-read while writing only: another writer that denies nothing may come in.
        {dos::kWriteOnly | dos::kDenyRead,
         {{dos::kWriteOnly | dos::kDenyNone, 0},
          {dos::kReadOnly | dos::kDenyNone, dos::kSharingViolation}}},
    };
    put("user.mdr", std::string(101, 'u'));
    for (const Case& c : cases) {
        hold("user.mdr", c.held);
        for (const Attempt& a : c.attempts)
            EXPECT_EQ(tryOpen("USER.MDR", a.mode), a.error)
                << "held " << int(c.held) << ", tried " << int(a.mode);
        release();
    }
    // The locks go with the other process.
    EXPECT_EQ(tryOpen("user.mdr", dos::kReadWrite | dos::kDenyAll), 0);
}

// Every access and sharing mode against every other, by SHARE's rule: two opens of two nodes
// conflict when either does what the other denies. A compatibility open counts as deny-write
// while it reads only, as deny-all once it writes.
TEST_F(DosSharingTest, EveryModeAgainstEveryOther) {
    struct Mode {
        std::vector<uint8_t> opens;  // in turn, by one node
        bool reads, writes, deniesRead, deniesWrite;
    };
    std::vector<Mode> modes;
    const struct {
        uint8_t code;
        bool reads, writes;
    } accesses[] = {{dos::kReadOnly, true, false},
                    {dos::kWriteOnly, false, true},
                    {dos::kReadWrite, true, true}};
    const struct {
        uint8_t code;
        bool deniesRead, deniesWrite;
    } shares[] = {{dos::kDenyAll, true, true},
                  {dos::kDenyWrite, false, true},
                  {dos::kDenyRead, true, false},
                  {dos::kDenyNone, false, false}};
    for (const auto& a : accesses) {
        for (const auto& s : shares)
            modes.push_back(
                {{uint8_t(a.code | s.code)}, a.reads, a.writes, s.deniesRead, s.deniesWrite});
        const bool writes = a.writes;
        modes.push_back({{uint8_t(a.code | dos::kShareCompat)}, a.reads, writes, writes, true});
    }
    // One node's compatibility opens for reading and then for writing.
    modes.push_back({{dos::kReadOnly | dos::kShareCompat, dos::kReadWrite | dos::kShareCompat},
                     true,
                     true,
                     true,
                     true});

    put("user.mdr", std::string(101, 'u'));
    for (const Mode& held : modes) {
        hold("user.mdr", held.opens);
        for (const Mode& tried : modes) {
            const bool conflict =
                (tried.reads && held.deniesRead) || (tried.writes && held.deniesWrite) ||
                (held.reads && tried.deniesRead) || (held.writes && tried.deniesWrite);
            uint16_t handles[2] = {}, err = 0;
            size_t opened = 0;
            for (uint8_t mode : tried.opens) {
                if ((err = dos::open("USER.MDR", mode, handles[opened])) != 0) break;
                ++opened;
            }
            for (size_t i = 0; i < opened; ++i) dos::close(handles[i]);
            EXPECT_EQ(err, conflict ? dos::kSharingViolation : 0)
                << "held " << int(held.opens.back()) << ", tried " << int(tried.opens.back())
                << (tried.opens.size() > 1 ? " after a compatibility read" : "");
        }
        release();
    }
}

// Two nodes opening the file in modes that exclude each other, over and over at the same time:
// never do both have it at once.
TEST_F(DosSharingTest, RacingNodesNeverBothGetTheFile) {
    put("race.dat", "r");
    struct Shared {
        std::atomic<int> holders{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> childOpens{0};
    };
    void* mem =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    auto* shared = new (mem) Shared;
    constexpr int kRounds = 3000;
    // Reading while denying writers, against writing while denying readers: each is a shared
    // lock taken and a test made, the pair that has to see each other.
    auto run = [shared](uint8_t mode) {
        int opens = 0;
        for (int i = 0; i < kRounds; ++i) {
            uint16_t h = 0;
            if (dos::open("race.dat", mode, h) != 0) continue;
            ++opens;
            if (shared->holders.fetch_add(1) != 0) shared->overlaps.fetch_add(1);
            // Held a little while, so that a second holder could not slip by unseen.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
            while (std::chrono::steady_clock::now() < until) {
            }
            shared->holders.fetch_sub(1);
            dos::close(h);
        }
        return opens;
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        shared->childOpens = run(dos::kWriteOnly | dos::kDenyRead);
        _exit(0);
    }
    const int parentOpens = run(dos::kReadOnly | dos::kDenyWrite);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(shared->overlaps.load(), 0);
    EXPECT_GT(parentOpens, 0);
    EXPECT_GT(shared->childOpens.load(), 0);
    shared->~Shared();
    munmap(mem, sizeof(Shared));
}

TEST_F(DosSharingTest, AnotherNodesOpenFileCannotBeReplacedOrDeleted) {
    put("case1.mas", "1");
    put("case1.new", "2");
    hold("case1.mas", dos::kReadOnly | dos::kDenyWrite);
    uint16_t h = 0;
    EXPECT_EQ(dos::create("case1.mas", 0, h), dos::kSharingViolation);
    // By a pattern, by the name as it is (opened as it is found) and in another spelling.
    for (const char* name : {"case*.mas", "case1.mas", "CASE1.MAS"})
        EXPECT_EQ(dos::remove(name), dos::kSharingViolation) << name;
    EXPECT_EQ(dos::rename("case1.new", "case1.mas"), dos::kSharingViolation);
    EXPECT_EQ(get("case1.mas"), "1");  // not emptied by the refused create
    release();
    EXPECT_EQ(dos::remove("case1.mas"), 0);
}

// A delete asks the file itself only where another node has said it has files open: so every way
// another node can hold the file must say so on the directory the file's name is in.
TEST_F(DosSharingTest, ADeleteFindsAnotherNodesOpenHoweverItOpenedTheFile) {
    std::filesystem::create_directory(file("elsewhere"));
    for (int i = 1; i <= 4; ++i) {
        put("case" + std::to_string(i) + ".mas", "1");
        put("cord" + std::to_string(i) + ".mas", "2");
        std::filesystem::create_symlink("../case" + std::to_string(i) + ".mas",
                                        file("elsewhere/link" + std::to_string(i) + ".mas"));
    }
    uint16_t h = 0;
    ASSERT_EQ(dos::open("cord4.mas", dos::kReadOnly, h), 0);  // before the fork: the child's
    ASSERT_EQ(dos::close(h), 0);                              // descriptors are copies of ours
    struct Case {
        const char* heldAs;
        const char* deleted;
    } cases[] = {
        {"case1.mas", "case1.mas"},
        {"CASE2.MAS", "case2.*"},
        {"elsewhere\\link3.mas", "case3.mas"},  // through a link in another directory
        {"elsewhere\\link4.mas", "case?.mas"},
    };
    for (int i = 1; i <= 4; ++i) {
        const Case& c = cases[i - 1];
        SCOPED_TRACE(std::string(c.heldAs) + " held, " + c.deleted + " deleted");
        const std::string held = "case" + std::to_string(i) + ".mas";
        hold(c.heldAs, dos::kReadOnly | dos::kDenyNone);
        EXPECT_EQ(dos::remove(c.deleted), dos::kSharingViolation);
        EXPECT_EQ(get(held), "1");
        // What the other node does not hold still goes.
        EXPECT_EQ(dos::remove("cord" + std::to_string(i) + ".mas"), 0);
        release();
        EXPECT_EQ(dos::remove(held), 0);
    }
    // This process's own handle, on a file it has just made: refused with no other node about.
    ASSERT_EQ(dos::create("new.mas", 0, h), 0);
    EXPECT_EQ(dos::remove("new.mas"), dos::kSharingViolation);
    EXPECT_EQ(dos::remove("new.*"), dos::kSharingViolation);
    ASSERT_EQ(dos::close(h), 0);
    EXPECT_EQ(dos::remove("new.mas"), 0);
}

// A side file written alone and renamed by the next call skips the look for other opens; a rename
// or delete after another call, or a moment later, looks again and finds another node's open.
TEST_F(DosSharingTest, ARenameLooksForOtherOpensUnlessItFollowsTheFilesOwnClose) {
    const auto writeAlone = [](const std::string& name) {
        uint16_t h = 0;
        ASSERT_EQ(dos::create(name, 0, h), 0);
        uint16_t n = 0;
        ASSERT_EQ(dos::write(h, "new", 3, n), 0);
        ASSERT_EQ(dos::close(h), 0);
    };
    writeAlone("case1.$$$");
    ASSERT_EQ(dos::rename("case1.$$$", "case1.12"), 0);
    EXPECT_EQ(get("case1.12"), "new");

    writeAlone("case2.$$$");
    hold("case2.$$$", dos::kReadOnly | dos::kDenyNone);
    uint8_t attributes = 0;
    ASSERT_EQ(dos::getAttributes("case1.12", attributes), 0);  // a call between
    EXPECT_EQ(dos::rename("case2.$$$", "case2.12"), dos::kSharingViolation);
    EXPECT_EQ(dos::remove("case2.$$$"), dos::kSharingViolation);
    release();

    writeAlone("case3.$$$");
    hold("case3.$$$", dos::kReadOnly | dos::kDenyNone);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // not a moment after the close
    EXPECT_EQ(dos::rename("case3.$$$", "case3.12"), dos::kSharingViolation);
    release();
    EXPECT_FALSE(std::filesystem::exists(file("case2.12")));
    EXPECT_FALSE(std::filesystem::exists(file("case3.12")));
}

// Named by its host path right after its own close, the file is renamed without a look for it:
// one that went meanwhile (removed by another program) is still reported missing.
TEST_F(DosSharingTest, ARenameByTheHostPathRightAfterTheCloseFindsAFileGoneMeanwhile) {
    const std::string dir = pc::machine().dos().workingDirectory();
    for (bool goneMeanwhile : {false, true}) {
        SCOPED_TRACE(goneMeanwhile ? "removed before the rename" : "there");
        const std::string side = dir + "/case1.$$$";
        uint16_t h = 0, n = 0;
        ASSERT_EQ(dos::create(side, 0, h), 0);
        ASSERT_EQ(dos::write(h, "new", 3, n), 0);
        ASSERT_EQ(dos::close(h), 0);
        if (goneMeanwhile) {
            ASSERT_EQ(::unlink(side.c_str()), 0);
        }
        EXPECT_EQ(dos::rename(side, "case1.12"), goneMeanwhile ? dos::kFileNotFound : 0);
        EXPECT_EQ(std::filesystem::exists(file("case1.12")), !goneMeanwhile);
        std::filesystem::remove(file("case1.12"));
    }
}

TEST_F(DosSharingTest, TheFileLayerReportsAViolationAsAFileInUse) {
    put("user.mdr", "");
    hold("user.mdr", dos::kReadOnly | dos::kDenyWrite);
    int f = pc::files::freeFile();
    // Reading along is allowed.
    pc::files::open(f, "user.mdr", pc::FileMode::Input, pc::FileShare::DenyNone);
    pc::files::close(f);
    for (pc::FileMode mode : {pc::FileMode::Output, pc::FileMode::Random, pc::FileMode::Append}) {
        try {
            pc::files::open(f, "user.mdr", mode, pc::FileShare::DenyNone, 101);
            ADD_FAILURE() << "opened for writing while another node denies writing";
        } catch (const pc::FileError& e) {
            EXPECT_EQ(e.message(), "File in use by another program");
            EXPECT_EQ(e.fileName(), "user.mdr");
        }
    }
    EXPECT_FALSE(pc::files::isOpen(f));
}

// Within one process.
class SharingTest : public dostest::DosFixture {};

TEST_F(SharingTest, SharingRetryAndShareCheck) {
    EXPECT_EQ(theDos().sharingRetries(), 3);
    EXPECT_EQ(theDos().sharingDelay(), 1);
    EXPECT_EQ(dos::setSharingRetry(5, 2), 0);
    EXPECT_EQ(theDos().sharingRetries(), 5);
    EXPECT_EQ(theDos().sharingDelay(), 2);
    EXPECT_TRUE(dos::shareInstalled());
    theDos().setShareInstalled(false);
    EXPECT_FALSE(dos::shareInstalled());
}

TEST_F(SharingTest, SharingModesWithinOneProcess) {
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

}  // namespace
