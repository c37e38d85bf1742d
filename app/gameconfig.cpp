#include "app/gameconfig.h"

#include "platform/runtime/BasicFile.h"
#include "platform/runtime/NumberText.h"

namespace gh {

GameLines readGameLines(int fileNumber) {
    GameLines lines;
    lines.line5 = pc::files::lineInput(fileNumber);
    lines.line6 = pc::files::lineInput(fileNumber);
    lines.line7 = pc::files::lineInput(fileNumber);
    lines.line8 = pc::files::lineInput(fileNumber);
    return lines;
}

GameSettings settingsFrom(const GameLines& lines) {
    GameSettings s;
    s.userCount = static_cast<float>(pc::numberFromText(lines.line6));
    s.lineSeven = static_cast<float>(pc::numberFromText(lines.line7));
    s.casesPerDay = static_cast<float>(pc::numberFromText(lines.line8));
    return s;
}

std::string configFileBytes(const ConfigFile& c) {
    std::string out;
    for (const std::string* line :
         {&c.dropFilePath, &c.boardName, &c.sysopFirstName, &c.sysopLastName, &c.game.line5,
          &c.game.line6, &c.game.line7, &c.game.line8})
        out += *line + "\r\n";
    return out;
}

}  // namespace gh
