#include "app/gameconfig.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

#include "platform/runtime/basic_file.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/shown_text.h"

namespace gh {

namespace {

// What a line's text is cut to in a message: enough to recognise it.
constexpr std::size_t kShownLine = 60;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// Whether the number-from-text rule finds a number at the line's start, rather than giving 0 for
// a line that holds none ("five", "l2"): a digit, a point and a digit, either after a sign, or a
// hexadecimal or octal number after "&H", "&O" or "&". Blanks may stand before and inside it.
bool startsWithNumber(std::string_view line) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < line.size() && isBlank(line[i])) ++i;
    };
    auto digitAt = [&](bool (*kind)(char)) {
        skipBlanks();
        return i < line.size() && kind(line[i]);
    };
    auto decimal = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    skipBlanks();
    if (i < line.size() && line[i] == '&') {
        ++i;
        skipBlanks();
        if (i < line.size() && (line[i] == 'H' || line[i] == 'h')) {
            ++i;
            return digitAt(
                [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        }
        if (i < line.size() && (line[i] == 'O' || line[i] == 'o')) ++i;
        return digitAt(isOctal);
    }
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
    if (digitAt(decimal)) return true;
    if (i < line.size() && line[i] == '.') {
        ++i;
        return digitAt(decimal);
    }
    return false;
}

struct NumberLine {
    int number;
    const std::string* text;
    const char* meaning;  // what the line should hold
    bool count;           // a count: never below 0
    double most;          // the largest value that makes sense
};

[[noreturn]] void refuse(const std::string& fileName, const NumberLine& line, const char* why) {
    throw pc::FileError(fileName + " line " + std::to_string(line.number) + " holds \"" +
                            pc::shownText(*line.text, kShownLine) + "\"" + why +
                            ": it should hold " + line.meaning,
                        "");
}

float numberOf(const std::string& fileName, const NumberLine& line) {
    if (!startsWithNumber(*line.text)) refuse(fileName, line, ", no number");
    const double value = pc::numberFromText(*line.text);
    if ((line.count && value < 0) || value > line.most) refuse(fileName, line, "");
    // Held as a float, as the game keeps it: a value beyond a float's range is its largest.
    constexpr double kFloatMost = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -kFloatMost, kFloatMost));
}

}  // namespace

GameLines readGameLines(int fileNumber) {
    GameLines lines;
    lines.line5 = pc::files::lineInput(fileNumber);
    lines.line6 = pc::files::lineInput(fileNumber);
    lines.line7 = pc::files::lineInput(fileNumber);
    lines.line8 = pc::files::lineInput(fileNumber);
    return lines;
}

GameSettings settingsFrom(const GameLines& lines, const std::string& fileName) {
    GameSettings s;
    constexpr double kAny = std::numeric_limits<double>::infinity();
    // A negative count would scan or make none, quietly: it is refused as the typo it is.
    s.userCount = numberOf(
        fileName,
        {6, &lines.line6, "the number of user.mdr records scanned for today's players (0 or more)",
         true, kAny});
    s.lineSeven = numberOf(fileName, {7, &lines.line7, "a number (it is not used)", false, kAny});
    s.casesPerDay = numberOf(
        fileName,
        {8, &lines.line8, "the number of cases made each day (0 to 100)", true, kMostCasesPerDay});
    return s;
}

std::vector<std::string> settingsWarnings(const GameSettings& s, const std::string& fileName) {
    std::vector<std::string> notes;
    const std::string where = fileName + " line 8: ";
    if (s.casesPerDay < 1)
        notes.push_back(where + "no cases a day: yesterday's cases are deleted and none are made");
    else if (s.casesPerDay >= 10)
        notes.push_back(where + pc::numberText(s.casesPerDay) +
                        " cases a day: a case's files are named by its last digit (case 10 is "
                        "case0.mas), so no more than 10 are kept");
    return notes;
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
