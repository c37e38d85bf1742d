// The caller never acts as the sysop: under every drop file, with the caller on a pty that is the
// door's controlling terminal (as a forkpty host starts a door) or on a socket as standard
// input/output, the function and Alt keys a caller's terminal sends at a welcome screen's @WAIT@
// run no shell and change nothing the door writes back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/door/test_dropfile_samples.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DropFileLines.h"
#include "tests/support/HostedCaller.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a terminal sends for F3, F4, F5, F7, F8 and F10 (xterm and the Linux console), Alt-X and
// Alt-N (ESC then the letter): every key the door gives the sysop.
const std::string kSysopKeys =
    "\x1b[15~"
    "\x1bOR\x1bOS\x1b[[E\x1b[18~\x1b[19~\x1b[21~\x1bx\x1bn"
    "\x1b[11~";

struct DropCase {
    const char* name;  // the file's name in the game directory
    std::string bytes;
    // The call is served at the console, with no line: on a socket the caller sees nothing.
    bool atConsole = false;
};

std::vector<DropCase> dropCases() {
    using droplines::crlf;
    return {
        {"DOOR.SYS", crlf(droplines::doorSysLines({{1, "COM1:"}, {19, "60"}}))},
        {"DOOR.SYS", crlf(droplines::doorSysLines({{1, "COM0:"}, {19, "60"}})), true},
        {"DORINFO1.DEF", dropsamples::dorinfo({{11, "60"}})},
        {"CALLINFO.BBS", dropsamples::callInfo({{4, "60"}})},
        {"PCBOARD.SYS", dropsamples::pcb14().bytes()},
        // As pty hosts write it for a door on its standard input/output: comm type 0 with handle
        // -1, or with the host's own socket number that was never handed over.
        {"DOOR32.SYS", crlf(droplines::door32Lines({{1, "0"}, {2, "-1"}})), true},
        {"DOOR32.SYS", crlf(droplines::door32Lines({{1, "0"}, {2, "4"}})), true},
    };
}

class CallerSysopKeys : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        samplegame::copyInto(dir_);
        // A welcome that waits for the caller's key, as a sysop's own screen may.
        const std::string welcome = "\x1b[2J\xC9\xCD\xBB Gravewood Hall\r\n@WAIT@\r\nOn we go.\r\n";
        put("open0.ans", welcome);
        put("open1.ans", welcome);
        put("sysop-shell.sh", "#!/bin/sh\ntouch '" + marker().string() + "'\n");
        fs::permissions(file("sysop-shell.sh"), fs::perms::owner_all);
    }
    fs::path marker() { return dir_ / "a-shell-ran"; }

    // One call: what the door wrote back, and whether it ended in order. With keys, the
    // caller's terminal sends every sysop key once the welcome waits, then Enter.
    std::string call(const DropCase& drop, bool withKeys, bool pty) {
        samplegame::changeGameCfg(dir_, {{1, drop.name}});
        put(drop.name, drop.bytes);
        // Whatever the door takes for the sysop's shell leaves the marker behind.
        const std::string shell = file("sysop-shell.sh").string();
        hostcall::Caller door(dir_, {.pty = pty, .env = {{"SHELL", shell}, {"COMSPEC", shell}}});
        if (drop.atConsole && !pty) {
            door.readUntil([](const std::string&) { return false; }, 1s);  // to the welcome's wait
        } else {
            EXPECT_TRUE(door.sawText("Gravewood Hall")) << drop.name << ": " << door.got;
        }
        if (withKeys) door.send(kSysopKeys);
        door.send("\r");
        EXPECT_EQ(door.finish(), 0) << drop.name << ": " << door.got;
        if (!drop.atConsole || pty) {
            EXPECT_NE(door.got.find("On we go."), std::string::npos)
                << drop.name << ": " << door.got;
        }
        return get(drop.name);
    }

    // Every drop file on the given kind of line.
    void everyDropFile(bool pty) {
        for (const DropCase& drop : dropCases()) {
            SCOPED_TRACE(drop.name);
            // The write-back of a call with no keys, then of one with them: the minutes left may
            // cross a minute's end between the calls, so a difference is checked once more.
            const std::string before = call(drop, false, pty);
            const std::string keyed = call(drop, true, pty);
            EXPECT_FALSE(fs::exists(marker())) << "the caller's F5 ran the sysop's shell";
            if (keyed != before) {
                EXPECT_EQ(keyed, call(drop, false, pty)) << "a key changed the write-back";
            }
        }
    }
};

TEST_F(CallerSysopKeys, OnAPtyThatIsTheDoorsTerminalTheyRunNothing) {
    everyDropFile(true);
}

TEST_F(CallerSysopKeys, OnASocketAsStandardInputOutputTheyRunNothing) {
    everyDropFile(false);
}

}  // namespace
