// Not built yet: stands in until this module is written.
#include "door/dropfiles.h"
#include <stdexcept>

namespace lk {

void readPcb14Drop(const std::string& /*irqOption*/, const std::string& /*addrOption*/) { throw std::logic_error("readPcb14Drop is not built yet"); }
void readPcb12Drop(const std::string& /*irqOption*/, const std::string& /*addrOption*/) { throw std::logic_error("readPcb12Drop is not built yet"); }
void readDoorSys(const std::string& /*irqOption*/, const std::string& /*addrOption*/) { throw std::logic_error("readDoorSys is not built yet"); }
void readDorinfo(const std::string& /*irqOption*/, const std::string& /*addrOption*/) { throw std::logic_error("readDorinfo is not built yet"); }
void readCallInfo(const std::string& /*irqOption*/, const std::string& /*addrOption*/) { throw std::logic_error("readCallInfo is not built yet"); }

}  // namespace lk
