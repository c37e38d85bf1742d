// Not built yet: stands in until this module is written.
#include "door/shutdown.h"
#include <stdexcept>

namespace lk {

[[noreturn]] void closeDoor() { throw std::logic_error("closeDoor is not built yet"); }

}  // namespace lk
