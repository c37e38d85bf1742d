// Not built yet: stands in until this module is written.
#include "output/macros.h"
#include <stdexcept>

namespace lk {

std::string ExpandMacro(std::string_view /*name*/) { throw std::logic_error("ExpandMacro is not built yet"); }

}  // namespace lk
