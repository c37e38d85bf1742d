// Not built yet: stands in until this module is written.
#include "comm/timelimits.h"
#include <stdexcept>

namespace lk {

void checkTimeLeft(float /*m*/) { throw std::logic_error("checkTimeLeft is not built yet"); }
[[noreturn]] void returnToBoard() { throw std::logic_error("returnToBoard is not built yet"); }
void sysopShell(float& /*deadline*/) { throw std::logic_error("sysopShell is not built yet"); }
void saveScreen() { throw std::logic_error("saveScreen is not built yet"); }
void restoreScreen() { throw std::logic_error("restoreScreen is not built yet"); }

}  // namespace lk
