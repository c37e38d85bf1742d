#pragma once
// The interrupt-driven 8250 driver: logical ports 1-16 on two slots, rings of 8192 bytes each way.
#include <cstdint>
#include <string>

namespace lk {

using StatusCode = int16_t;

struct ModemBits {
    int16_t ctsChanged = 0, dsrChanged = 0, riTrailingEdge = 0, dcdChanged = 0;
    int16_t cts = 0, dsr = 0, ri = 0, dcd = 0;
};

StatusCode comOpen(int16_t port, int16_t rateCode, int16_t parity, int16_t stopBits,
                   int16_t dataBits);
StatusCode comClose(int16_t port);
StatusCode comSend(int16_t port, const std::string& text);
StatusCode comReceive(int16_t port, int16_t maxCount, std::string& text);
StatusCode comRxCount(int16_t port, int16_t& waiting);
StatusCode comTxStatus(int16_t port, int16_t& sentSinceLast, int16_t& queued);
// empty: 1 when the ring is empty and the UART has sent its last byte on (THR empty at the latest
// service pass).
StatusCode comTxEmpty(int16_t port, int16_t& empty);
StatusCode comModemBits(int16_t port, ModemBits& bits);
StatusCode comSetPortAddress(int16_t port, uint16_t base, int16_t irq);
StatusCode comSetCtsFlow(int16_t port, int16_t on);
StatusCode comGetLineSettings(int16_t port, int16_t& rateCode, int16_t& parity, int16_t& stopBits,
                              int16_t& dataBits);
StatusCode comGetPortAddress(int16_t port, uint16_t& base, int16_t& irq);
StatusCode comReleasePort(int16_t port);
StatusCode comSuspend(int16_t port);
StatusCode comResume(int16_t port);
void comUsePs2Ports();

// The driver's first-use initialisation (exit clean-up registered, PS/2 check, BIOS COM addresses
// copied). Any port operation does it; the local windows call it at their first use as well, so
// the PS/2 layout a configuration asks for later is not overwritten by the BIOS addresses.
void comInitialize();

}  // namespace lk
