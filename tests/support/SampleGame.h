#pragma once
// The sample game (examples/) in a test's scratch directory, as a BBS would run it: GAME.CFG
// pointed at a drop file of the test's own, and that caller's DOOR.SYS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/DropFileLines.h"
#include "tests/support/TestWorld.h"

namespace samplegame {

// Copies the sample game's files into dir, over whatever is there. The folders beside them
// (examples/systemd) are the sysop's, not the game's.
inline void copyInto(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(GH_SOURCE_DIR) / "examples"))
        if (e.is_regular_file())
            std::filesystem::copy_file(e.path(), dir / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}

// The sample's GAME.CFG with lines changed (line 1 names the drop file, lines 2 to 4 the board
// and its sysop); a fatal failure when the file is too short to be the sample's.
inline void changeGameCfg(const std::filesystem::path& dir, const droplines::Lines& changes) {
    auto lines = droplines::splitCrlf(testworld::readBytes(dir / "GAME.CFG"));
    ASSERT_GE(lines.size(), 8u) << "the sample GAME.CFG";
    testworld::writeBytes(dir / "GAME.CFG",
                          droplines::crlf(droplines::withChanges(lines, changes)));
}

// ALICE SMITH calling on COM1 at 38400, ANSI, with so many minutes left.
inline std::vector<std::string> doorSysLines(const std::string& minutesLeft = "60") {
    return droplines::doorSysLines({{1, "COM1:"},
                                    {2, "38400"},
                                    {4, "1"},
                                    {9, "Y"},
                                    {18, std::to_string(std::stoi(minutesLeft) * 60)},
                                    {19, minutesLeft}});
}

}  // namespace samplegame
