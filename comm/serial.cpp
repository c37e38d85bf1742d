// Not built yet: stands in until this module is written.
#include "comm/serial.h"
#include <stdexcept>

namespace lk {

StatusCode comOpen(int16_t /*port*/, int16_t /*rateCode*/, int16_t /*parity*/, int16_t /*stopBits*/, int16_t /*dataBits*/) { throw std::logic_error("comOpen is not built yet"); }
StatusCode comClose(int16_t /*port*/) { throw std::logic_error("comClose is not built yet"); }
StatusCode comSend(int16_t /*port*/, const std::string& /*text*/) { throw std::logic_error("comSend is not built yet"); }
StatusCode comReceive(int16_t /*port*/, int16_t /*maxCount*/, std::string& /*text*/) { throw std::logic_error("comReceive is not built yet"); }
StatusCode comRxCount(int16_t /*port*/, int16_t& /*waiting*/) { throw std::logic_error("comRxCount is not built yet"); }
StatusCode comTxStatus(int16_t /*port*/, int16_t& /*sentSinceLast*/, int16_t& /*queued*/) { throw std::logic_error("comTxStatus is not built yet"); }
StatusCode comModemBits(int16_t /*port*/, ModemBits& /*bits*/) { throw std::logic_error("comModemBits is not built yet"); }
StatusCode comSetPortAddress(int16_t /*port*/, uint16_t /*base*/, int16_t /*irq*/) { throw std::logic_error("comSetPortAddress is not built yet"); }
StatusCode comSetCtsFlow(int16_t /*port*/, int16_t /*on*/) { throw std::logic_error("comSetCtsFlow is not built yet"); }
StatusCode comGetLineSettings(int16_t /*port*/, int16_t& /*rateCode*/, int16_t& /*parity*/, int16_t& /*stopBits*/, int16_t& /*dataBits*/) { throw std::logic_error("comGetLineSettings is not built yet"); }
StatusCode comGetPortAddress(int16_t /*port*/, uint16_t& /*base*/, int16_t& /*irq*/) { throw std::logic_error("comGetPortAddress is not built yet"); }
StatusCode comReleasePort(int16_t /*port*/) { throw std::logic_error("comReleasePort is not built yet"); }
StatusCode comSuspend(int16_t /*port*/) { throw std::logic_error("comSuspend is not built yet"); }
StatusCode comResume(int16_t /*port*/) { throw std::logic_error("comResume is not built yet"); }
void comUsePs2Ports() { throw std::logic_error("comUsePs2Ports is not built yet"); }

}  // namespace lk
