// CopyFile: block boundaries, the source's date and time, sharing, failures and what they leave.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <vector>

#include "platform/runtime/dos_api.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"
#include "util/copyfile.h"

namespace {

namespace fs = std::filesystem;

std::string bytesOfLength(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (char& c : s) c = char((x = x * 1103515245 + 12345) >> 16);
    return s;
}

class CopyFileTest : public testworld::TestWorld {
  protected:
    // A date DOS can hold exactly (even seconds): 2003-04-05 06:07:08.
    void ageSource(const std::string& name) {
        using namespace std::chrono;
        auto when =
            file_clock::from_sys(sys_days{year{2003} / 4 / 5} + hours{6} + minutes{7} + seconds{8});
        fs::last_write_time(file(name), when);
    }
    pc::dos::FindData stamp(const std::string& name) {
        pc::dos::FindData found;
        EXPECT_EQ(pc::dos::findFirst(name, pc::dos::kAttrAll, found), 0) << name;
        return found;
    }
};

TEST_F(CopyFileTest, CopiesEveryBlockBoundaryWithTheSourcesDate) {
    for (size_t n : {size_t(0), size_t(1), size_t(2048), size_t(4096), size_t(4097)}) {
        SCOPED_TRACE(n);
        put("source.dat", bytesOfLength(n));
        put("target.dat", "an older, longer target that must be replaced entirely");
        ageSource("source.dat");
        EXPECT_EQ(lk::CopyFile("source.dat", "target.dat"), 0);
        EXPECT_EQ(get("target.dat"), bytesOfLength(n));
        pc::dos::FindData s = stamp("source.dat"), t = stamp("target.dat");
        EXPECT_EQ(t.date, s.date);
        EXPECT_EQ(t.time, s.time);
        EXPECT_EQ(fs::last_write_time(file("target.dat")), fs::last_write_time(file("source.dat")));
    }
}

TEST_F(CopyFileTest, FailuresReturnOneAndCreateNothing) {
    put("source.dat", "data");
    struct Case {
        const char* source;
        const char* target;
    };
    const Case cases[] = {{"missing.dat", "target.dat"}, {"", "target.dat"}, {"source.dat", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(lk::CopyFile(c.source, c.target), 1) << c.source << " -> " << c.target;
        EXPECT_FALSE(fs::exists(file("target.dat")));
    }
    // The source was closed again: it can be opened for writing at once.
    uint16_t h = 0;
    ASSERT_EQ(pc::dos::open("source.dat", pc::dos::kReadWrite | pc::dos::kDenyAll, h), 0);
    pc::dos::close(h);
}

TEST_F(CopyFileTest, OpensTheSourceDenyWriteAndPutsTheCriticalErrorHandlerBack) {
    // A hook on int 21h sees every open the copy makes.
    std::vector<uint8_t> openModes;
    pc::FarPtr dos = pc::getVector(0x21);
    pc::setVector(0x21, pc::registerHandler("open spy", [&](pc::Regs& r) {
                      if (r.ah() == 0x3D) openModes.push_back(r.al());
                      pc::callFar(dos, r);
                  }));
    pc::FarPtr before = pc::getVector(0x24);
    put("source.dat", bytesOfLength(100));
    EXPECT_EQ(lk::CopyFile("source.dat", "target.dat"), 0);
    EXPECT_EQ(lk::CopyFile("missing.dat", "target2.dat"), 1);
    pc::setVector(0x21, dos);
    ASSERT_EQ(openModes.size(), 2u);
    EXPECT_EQ(openModes[0], pc::dos::kReadOnly | pc::dos::kDenyWrite);
    EXPECT_EQ(pc::getVector(0x24), before);
}

TEST_F(CopyFileTest, AShortWriteLeavesNoPartialCopy) {
    // The process may write no file past 3000 bytes: the second block comes up short.
    put("source.dat", bytesOfLength(5000));
    put("old.dat", "yesterday's copy");
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 3000;
    setrlimit(RLIMIT_FSIZE, &small);
    int result = lk::CopyFile("source.dat", "target.dat");
    std::string why;
    int overOld = lk::CopyFile("source.dat", "old.dat", why);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(fs::exists(file("target.dat")));
    EXPECT_EQ(get("source.dat"), bytesOfLength(5000));
    // A copy over an older one leaves the older one whole, and no side file.
    EXPECT_EQ(overOld, 1);
    EXPECT_EQ(why, "Disk full");
    EXPECT_EQ(get("old.dat"), "yesterday's copy");
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_TRUE(e.path().filename() == "source.dat" || e.path().filename() == "old.dat")
            << e.path();
}

TEST_F(CopyFileTest, LongNamesAreCutTo79Characters) {
    std::string longName(79, 'n');
    put("source.dat", "x");
    EXPECT_EQ(lk::CopyFile("source.dat", longName + "tail"), 0);
    EXPECT_EQ(get(longName), "x");
}

}  // namespace

namespace {

TEST_F(CopyFileTest, CopyingAFileOntoItselfLosesNothing) {
    // The source is open deny-write while the target is created: DOS refuses, the data stays.
    put("case1.mas", bytesOfLength(3000));
    EXPECT_EQ(lk::CopyFile("case1.mas", "CASE1.MAS"), 1);
    EXPECT_EQ(get("case1.mas"), bytesOfLength(3000));
}

}  // namespace
