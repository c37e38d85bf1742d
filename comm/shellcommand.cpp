#include "comm/shellcommand.h"

#include "comm/serial.h"
#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/number_text.h"

namespace lk {

void RunShellCommand(const std::string& commandLine) {
    const int16_t port = pc::roundToInt16(door().commPort);
    saveScreen();
    // The command may want the port for itself (a transfer program): the door lets go of the
    // UART, its interrupt and its slot, and takes them back afterwards as they were.
    int16_t rateCode = 0, parity = 0, stopBits = 0, dataBits = 0, irq = 0;
    uint16_t base = 0;
    comGetLineSettings(port, rateCode, parity, stopBits, dataBits);
    comGetPortAddress(port, base, irq);
    comClose(port);
    comReleasePort(port);
    pc::dos::exec(pc::dos::commandInterpreter(), "/C " + commandLine);
    comSetPortAddress(port, base, irq);
    comOpen(port, rateCode, parity, stopBits, dataBits);
    restoreScreen();
}

}  // namespace lk
