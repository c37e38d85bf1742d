#pragma once
namespace lk {
// The door's utility service: utilityCommand (MORE, PRES, NAME) on utilityInput into utilityOutput.
void RunUtilityCommand();
void EraseToLineStart();
}  // namespace lk
