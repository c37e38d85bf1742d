// Not built yet: stands in until this module is written.
#include "door/locallogon.h"
#include <stdexcept>

namespace lk {

void localLogon() { throw std::logic_error("localLogon is not built yet"); }

}  // namespace lk
