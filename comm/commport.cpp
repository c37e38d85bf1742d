// Not built yet: stands in until this module is written.
#include "comm/commport.h"
#include <stdexcept>

namespace lk {

void openCommPort(const std::string& /*irqOption*/, const std::string& /*addrOption*/) { throw std::logic_error("openCommPort is not built yet"); }
float carrierPresent() { throw std::logic_error("carrierPresent is not built yet"); }
void carrierLost() { throw std::logic_error("carrierLost is not built yet"); }
float remoteBytesWaiting() { throw std::logic_error("remoteBytesWaiting is not built yet"); }
void readRemoteChar(std::string& /*key*/) { throw std::logic_error("readRemoteChar is not built yet"); }
void sendRemote(const std::string& /*text*/) { throw std::logic_error("sendRemote is not built yet"); }
void waitSeconds(float /*seconds*/) { throw std::logic_error("waitSeconds is not built yet"); }

}  // namespace lk
