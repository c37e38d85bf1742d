// Sharing modes between two processes, as two DOS nodes under SHARE see them: a child holds the
// file open while the parent tries its opens.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/BasicFile.h"
#include "platform/DosApi.h"
#include "platform/FileError.h"
#include "tests/support/TestWorld.h"

namespace {

namespace dos = pc::dos;

class DosSharingTest : public testworld::TestWorld {
  protected:
    // Forks a child that opens `name` with `mode` and holds it until release().
    void hold(const std::string& name, uint8_t mode) {
        int ready[2], gate[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(gate), 0);
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(gate[1]);
            uint16_t h = 0;
            uint8_t result = static_cast<uint8_t>(dos::open(name, mode, h));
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

TEST_F(DosSharingTest, AnotherNodesOpenFileCannotBeReplacedOrDeleted) {
    put("case1.mas", "1");
    put("case1.new", "2");
    hold("case1.mas", dos::kReadOnly | dos::kDenyWrite);
    uint16_t h = 0;
    EXPECT_EQ(dos::create("case1.mas", 0, h), dos::kSharingViolation);
    EXPECT_EQ(dos::remove("case*.mas"), dos::kSharingViolation);
    EXPECT_EQ(dos::rename("case1.new", "case1.mas"), dos::kSharingViolation);
    EXPECT_EQ(get("case1.mas"), "1");  // not emptied by the refused create
    release();
    EXPECT_EQ(dos::remove("case1.mas"), 0);
}

TEST_F(DosSharingTest, TheFileLayerReportsAViolationAsPermissionDenied) {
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
            EXPECT_EQ(e.message(), "Permission denied");
            EXPECT_EQ(e.fileName(), "user.mdr");
        }
    }
    EXPECT_FALSE(pc::files::isOpen(f));
}

}  // namespace
