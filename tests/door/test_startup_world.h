#pragma once
// Start-up under test: a game directory with a configuration file, the command tail of the run,
// and what the local screen and stderr show when start-up gives up.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/machine.h"
#include "tests/support/TestWorld.h"

namespace startupworld {

// The four lines of the door, then the game's own.
inline const std::string kConfig =
    "C:\\PCB\\PCBOARD.SYS\r\nLamplight BBS\r\nAda\r\nSysop\r\nline five\r\n";

struct Ending {
    bool exited = false;
    int code = -1;
    std::string err;  // what went to stderr
};

class StartupWorld : public testworld::TestWorld {
  protected:
    // Runs fn; catches the process's end and what stderr got meanwhile.
    template <typename Fn>
    Ending run(Fn fn) {
        Ending ending;
        ::testing::internal::CaptureStderr();
        try {
            fn();
        } catch (const pc::ProcessExit& e) {
            ending.exited = true;
            ending.code = e.code;
        }
        ending.err = ::testing::internal::GetCapturedStderr();
        return ending;
    }

    // The 0-based screen row that holds text, or -1.
    int rowWith(const std::string& text) {
        for (int row = 0; row < 25; ++row)
            if (pcm().screenRow(row).find(text) != std::string::npos) return row;
        return -1;
    }

    // The attribute of the first character of text on the screen, or -1 when it is not shown.
    int attributeOf(const std::string& text) {
        int row = rowWith(text);
        if (row < 0) return -1;
        return pcm().screenAttribute(row, static_cast<int>(pcm().screenRow(row).find(text)));
    }
};

}  // namespace startupworld
