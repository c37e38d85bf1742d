// Not built yet: stands in until this module is written.
#include "door/startup.h"
#include <stdexcept>

namespace lk {

void startDoor() { throw std::logic_error("startDoor is not built yet"); }
int configFileNumber() { throw std::logic_error("configFileNumber is not built yet"); }
float fileExists(const std::string& /*name*/) { throw std::logic_error("fileExists is not built yet"); }
std::string trimBlanks(std::string_view /*text*/) { throw std::logic_error("trimBlanks is not built yet"); }
float minutesLeftNow() { throw std::logic_error("minutesLeftNow is not built yet"); }

}  // namespace lk
