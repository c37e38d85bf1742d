/*
 * Turns a mode letter into an open file under a free number, which the caller then owns and
 * closes. A missing input file is reported to the user and answered with -1 instead of an error.
 */
#include "util/openfilebymode.h"

#include <cmath>

#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "platform/runtime/basic_file.h"
#include "util/fileexists.h"

namespace lk {

float OpenFileByMode(const std::string& name, const std::string& mode, float shared,
                     float recordLength) {
    DoorState& d = door();
    // Only "I" needs the file to be there beforehand.
    if (mode == "I" && fileExists(name) == 0) {
        PrintLine(d.fileNotFoundText, 1, 1, 12);
        return -1;
    }
    int number = pc::files::freeFile();
    // Sharing takes both the caller's wish and a door in network mode.
    pc::FileShare share = (shared == 1 && d.networkMode == 1) ? pc::FileShare::DenyNone
                                                              : pc::FileShare::Compatibility;
    pc::FileMode fileMode;
    // An unknown letter returns the free number with nothing opened.
    if (mode == "I")
        fileMode = pc::FileMode::Input;
    else if (mode == "O")
        fileMode = pc::FileMode::Output;
    else if (mode == "A")
        fileMode = pc::FileMode::Append;
    else if (mode == "R")
        fileMode = pc::FileMode::Random;
    else if (mode == "B")
        fileMode = pc::FileMode::Binary;
    else
        return static_cast<float>(number);
    pc::files::open(number, name, fileMode, share, static_cast<int>(std::lround(recordLength)));
    return static_cast<float>(number);
}

}  // namespace lk
