#pragma once
// Text from outside the program (a name from GAME.CFG, a line of a drop file) as a message shows
// it on the sysop's screen and on stderr: a control byte never reaches a terminal live (ESC shows
// as ^[, BEL as ^G, a C1 byte as \x9b), and a text longer than a message can use is cut in the
// middle, keeping its start and its end ("Configuration file ( xxx ... xxx ) not found!").
#include <cstddef>
#include <string>
#include <string_view>

namespace pc {

constexpr std::size_t kShownTextLimit = 240;

std::string shownText(std::string_view text, std::size_t limit = kShownTextLimit);

}  // namespace pc
