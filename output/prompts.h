#pragma once
#include <string>
#include <string_view>

namespace lk {
// The door's utility service: utilityCommand (MORE, PRES, NAME) on utilityInput into utilityOutput.
void RunUtilityCommand();
// Rubs out the current line back to column 1 on both screens.
void EraseToLineStart();
// The NAME command's proper case: "  JOHN SMITH " gives "John Smith", "o'brien" "O'Brien".
std::string ProperCase(std::string_view name);
}  // namespace lk
