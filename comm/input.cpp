// Not built yet: stands in until this module is written.
#include "comm/input.h"
#include <stdexcept>

namespace lk {

void readInput(const std::string& /*prompt*/, float /*mode*/, float& /*maxLength*/, float /*colour*/) { throw std::logic_error("readInput is not built yet"); }
std::string remoteKey() { throw std::logic_error("remoteKey is not built yet"); }

}  // namespace lk
