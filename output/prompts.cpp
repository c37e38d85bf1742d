// Not built yet: stands in until this module is written.
#include "output/prompts.h"
#include <stdexcept>

namespace lk {

void RunUtilityCommand() { throw std::logic_error("RunUtilityCommand is not built yet"); }
void EraseToLineStart() { throw std::logic_error("EraseToLineStart is not built yet"); }

}  // namespace lk
