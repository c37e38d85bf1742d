// The utility service: the More and Press-any-key prompts and the proper-case NAME command.
#include "output/prompts.h"

#include <string>

#include "comm/commport.h"
#include "comm/input.h"
#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "output/localwindow.h"
#include "util/textutil.h"

namespace lk {
namespace {

constexpr const char* kMorePrompt = "More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? ";
constexpr const char* kPressPrompt =
    "                         Press [@X0CANY KEY@X0E] to continue:";
constexpr float kYellow = 14;

bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

void upperInPlace(std::string& s) {
    for (char& c : s)
        if (isLower(c)) c = static_cast<char>(c - 32);
}

// Shows a prompt and takes one key (echoed as the input routine echoes), leaving it in lastInput.
// The input routine shows the prompt itself, so that after a sysop's chat the caller sees it
// again and knows the door still waits for a key.
void promptForKey(const char* prompt) {
    DoorState& d = door();
    d.holdInputLine = 1;
    float maxLength = d.moreInputMode;
    readInput(prompt, 0, maxLength, kYellow);
}

}  // namespace

std::string ProperCase(std::string_view name) {
    std::string s = trimBlanks(name);
    if (!s.empty() && isLower(s[0])) s[0] = static_cast<char>(s[0] - 32);
    for (size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' || c == '\'' || c == ' ') {
            if (i + 1 < s.size() && isLower(s[i + 1])) s[i + 1] = static_cast<char>(s[i + 1] - 32);
            ++i;
        } else if (isUpper(c)) {
            s[i] = static_cast<char>(c + 32);
        }
    }
    return s;
}

void RunUtilityCommand() {
    DoorState& d = door();
    upperInPlace(d.utilityCommand);
    const std::string word = d.utilityCommand.substr(0, 4);
    if (word == "MORE") {
        promptForKey(kMorePrompt);
        upperInPlace(d.lastInput);
        if (d.lastInput != "Y" && d.lastInput != "N" && d.lastInput != "C")
            d.lastInput.assign(1, 'Y');
        d.utilityOutput = d.lastInput;
        EraseToLineStart();
    } else if (word == "PRES") {
        promptForKey(kPressPrompt);
        EraseToLineStart();
    } else if (word == "NAME") {
        d.utilityOutput = d.utilityInput.empty() ? std::string() : ProperCase(d.utilityInput);
    }
}

void EraseToLineStart() {
    DoorState& d = door();
    int row = 0, col = 1;
    WinGetCursor(d.activeWindow, row, col);
    if (col <= 1) return;
    std::string rubOut;
    for (int k = 1; k < col; ++k) rubOut += "\b \b";
    LocalWrite(rubOut, 0);
    if (d.portSpeed != 1) sendRemote(rubOut);
}

}  // namespace lk
