#pragma once
// Door start-up: command tail, configuration lines 1 to 4, BBS type, options, file sharing, and
// the hand-over to the drop-file reader or local log-on.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

// Leaves the configuration file open after its line 4, as the application's file number
// configFileNumber().
void startDoor();
int configFileNumber();

// The command tail as start-up reads it: the configuration name (upper-cased, with the blank that
// ends it when more words follow) and what the options in the rest of the tail ask for.
struct CommandLine {
    std::string configName;
    std::string irqOption;   // "IRQ=5" as typed (upper-cased), or empty
    std::string addrOption;  // "ADDR=&H2E8", or empty
    bool ps2 = false;
    int32_t lockedSpeed = 0;
    std::string bbsType;  // the last type option in table order; empty when none was given
    bool network = false;
    // DROPFILE=path: the drop file of this run in place of the configuration's line 1, the path
    // exactly as the host wrote it (case and slashes kept); empty when the option is absent.
    std::string dropFile;
    bool dropFileGiven = false;  // the option was there, even naming nothing
    bool utf8 = false;           // UTF8: the caller's terminal takes UTF-8
    std::string leftOver;        // the tail once every option found is cut out
};
CommandLine parseCommandTail(std::string_view tail);
// The words of the left-over tail, each of them no option and no type (ignored, and said so).
std::vector<std::string> ignoredWords(std::string_view leftOver);
// The BBS type that the drop file's name selects, in any case ("PCB14" when nothing matches).
std::string bbsTypeForDropFile(std::string_view dropFilePath);

// A start that cannot go on: files closed, exit code 1 (no door shutdown, nothing written back).
[[noreturn]] void abortStart();

}  // namespace lk
