#pragma once
// The game's lines of the door configuration file, read after the door's first four:
//   5 any text (not used), 6 userCount, 7 a number (not used), 8 casesPerDay.
// Each is read as a whole line and its number taken from the line's start.
#include <string>
#include <vector>

namespace gh {

struct GameLines {
    std::string line5, line6, line7, line8;
};

struct GameSettings {
    float userCount = 0;
    float lineSeven = 0;
    float casesPerDay = 0;
};

// More cases a day than this is no game: a typo, and one that would hold the run for days.
inline constexpr float kMostCasesPerDay = 100;

// Lines 5 to 8 from the open configuration file; fewer lines raise "Input past end of file".
GameLines readGameLines(int fileNumber);
// The numbers of lines 6 to 8. A line that does not start with a number, a negative count or more
// than kMostCasesPerDay cases raise a file error naming `fileName`, the line, what it holds and
// what it should hold, so a typo stops the run before yesterday's cases are deleted.
GameSettings settingsFrom(const GameLines& lines,
                          const std::string& fileName = "The configuration file");
// What the sysop is told about settings the game takes but seldom means: no cases at all, or more
// cases than there are file names for.
std::vector<std::string> settingsWarnings(const GameSettings& settings,
                                          const std::string& fileName);

// A whole configuration file: the door's four lines (drop-file path, board, sysop's first and
// last name), then the game's four, each ended by CR LF.
struct ConfigFile {
    std::string dropFilePath, boardName, sysopFirstName, sysopLastName;
    GameLines game;
};
std::string configFileBytes(const ConfigFile& config);

}  // namespace gh
