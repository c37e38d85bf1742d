#pragma once
// The game's lines of the door configuration file, read after the door's first four:
//   5 any text (not used), 6 userCount, 7 a number (not used), 8 casesPerDay.
// Each is read as a whole line and its number taken from the line's start.
#include <string>

namespace gh {

struct GameLines {
    std::string line5, line6, line7, line8;
};

struct GameSettings {
    float userCount = 0;
    float lineSeven = 0;
    float casesPerDay = 0;
};

// Lines 5 to 8 from the open configuration file; fewer lines raise "Input past end of file".
GameLines readGameLines(int fileNumber);
GameSettings settingsFrom(const GameLines& lines);

// A whole configuration file: the door's four lines (drop-file path, board, sysop's first and
// last name), then the game's four, each ended by CR LF.
struct ConfigFile {
    std::string dropFilePath, boardName, sysopFirstName, sysopLastName;
    GameLines game;
};
std::string configFileBytes(const ConfigFile& config);

}  // namespace gh
