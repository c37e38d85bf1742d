// Drop files with any bytes: each reader either reads the call or ends the run with its message,
// never a crash or a stray exception; and a call it read writes back a file that reads again.
#include <gtest/gtest.h>

#include <random>

#include "door/dropfile_io.h"
#include "door/dropfiles.h"
#include "door/startup.h"
#include "platform/runtime/file_error.h"
#include "tests/door/test_dropfile_samples.h"
#include "tests/door/test_dropfile_world.h"

namespace {

struct Format {
    const char* file;
    const char* options;
    std::string sample;
    bool binary;
};

const char* const kTokens[] = {
    "",       ",",      "\"",     "\"open quote",   "1,2,3", "99999999999",
    "-40000", "1E+40",  "-1E+40", "COM0:",          "COM",   "Y",
    "\t 7 ",  "&HFFFF", "LOCAL",  "0 BAUD-R,N,8,1", "38400", " ",
    "\x1a",   "GR",     "5 BAUD",
};

std::string mutate(const Format& f, std::mt19937& rng) {
    std::string bytes = f.sample;
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    const int changes = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < changes && !bytes.empty(); ++i) {
        switch (pick(f.binary ? 3 : 5)) {
            case 0:  // a byte changed
                bytes[pick(bytes.size())] = static_cast<char>(pick(256));
                break;
            case 1:  // cut short
                bytes.resize(pick(bytes.size() + 1));
                break;
            case 2:  // a field overwritten with a number text
                bytes.replace(pick(bytes.size()), 0,
                              std::to_string(static_cast<int>(pick(1 << 30)) - (1 << 29)));
                if (f.binary) bytes.resize(f.sample.size());
                break;
            default: {  // a line replaced by a token, or a line end dropped or doubled
                const std::size_t at = bytes.find("\r\n", pick(bytes.size()));
                if (at == std::string::npos) break;
                const std::size_t start = bytes.rfind('\n', at == 0 ? 0 : at - 1);
                const std::size_t from = start == std::string::npos ? 0 : start + 1;
                if (pick(3) == 0) {
                    bytes.replace(at, 2, pick(2) ? "" : "\r\n\r\n");
                } else {
                    bytes.replace(from, at - from, kTokens[pick(std::size(kTokens))]);
                }
            }
        }
    }
    return bytes;
}

class BadDropFiles : public dropworld::DropWorld {
  protected:
    // Start-up on the bytes: true when the door is live, false when the run ended.
    bool startOn(const Format& f, const std::string& bytes) {
        prepare(f.file, bytes, f.options);
        ::testing::internal::CaptureStderr();  // the messages a BBS would log
        bool live = false;
        try {
            lk::startDoor();
            live = true;
        } catch (const pc::ProcessExit& exit) {
            EXPECT_TRUE(exit.code == 0 || exit.code == 1) << exit.code;
        } catch (const pc::FileError&) {
            // A file error main reports (as the DOS layer words it).
        }
        ::testing::internal::GetCapturedStderr();
        return live;
    }

    void writeBack(const std::string& bbsType) {
        if (bbsType == "DOOR32") return;  // never written back
        if (bbsType == "DOORSYS") return lk::writeBackDoorSys();
        if (bbsType == "RBBS") return lk::writeBackDorinfo();
        if (bbsType == "WILDCAT") return lk::writeBackCallInfo();
        if (bbsType == "PCB14") return lk::writeBackPcb14();
        return lk::writeBackPcb12();
    }
};

TEST_F(BadDropFiles, ReadOrEndCleanlyAndWriteBackWhatReadsAgain) {
    const Format formats[] = {
        {"DOOR.SYS", "", dropsamples::doorSys(), false},
        {"DORINFO1.DEF", "", dropsamples::dorinfo(), false},
        {"CALLINFO.BBS", "", dropsamples::callInfo(), false},
        {"PCBOARD.SYS", "", dropsamples::pcb14().bytes(), true},
        {"PCBOARD.SYS", "PCB122", dropsamples::pcb12().bytes(), true},
        {"DOOR32.SYS", "", droplines::crlf(droplines::door32Lines({{1, "0"}})), false},
    };
    std::mt19937 rng(20261220);
    for (const Format& f : formats) {
        int live = 0;
        for (int round = 0; round < 120; ++round) {
            const std::string bytes = mutate(f, rng);
            SCOPED_TRACE(std::string(f.file) + " round " + std::to_string(round));
            if (!startOn(f, bytes)) {
                EXPECT_EQ(get(f.file), bytes);  // a run that ended wrote nothing back
                continue;
            }
            ++live;
            const std::string bbsType = d().bbsType;
            writeBack(bbsType);
            const std::string writtenBack = get(f.file);
            // The BBS, or the next door, reads the file the door gave back.
            EXPECT_TRUE(startOn(f, writtenBack)) << "written back unreadable";
        }
        EXPECT_GT(live, 10) << f.file;  // the mutations leave enough calls readable
    }
}

}  // namespace
