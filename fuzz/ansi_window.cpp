// Feeds arbitrary bytes through the local windows' ANSI interpreter on a headless machine built
// once. Whatever comes in, each window's cursor stays on the 80 x 25 screen and the status
// window's rows are never written from the door window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "door/doorstate.h"
#include "door/libraryreset.h"
#include "output/localwindow.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"

namespace {

bool setUp() {
    pc::MachineOptions options;
    options.clock = std::make_shared<pc::ManualClock>();
    options.useTerminal = false;
    options.throwOnExit = true;
    pc::installMachine(options);
    lk::resetLibrary();
    lk::WinDefine(1, 0, 1, 1, 23, 80);
    lk::WinAnsiOn(1);
    lk::WinDefine(2, 0, 24, 1, 25, 80);
    lk::WinAnsiOn(2);
    lk::door().activeWindow = 1;
    return true;
}

void checkCursor(int handle) {
    int row = 0, col = 0;
    lk::WinGetCursor(handle, row, col);
    if (row < 1 || row > 25 || col < 1 || col > 80) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = setUp();
    (void)ready;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The status window as the status line leaves it; the door window from a clean state.
    lk::WinWrite(2, "\x1b[0m\x1b[24;1Hstatus");
    lk::WinWrite(1, "\x1b[0m\x1b[l\x1b[2J");
    lk::WinWrite(1, bytes);
    checkCursor(1);
    if (pc::machine().screenRow(23).substr(0, 6) != "status") std::abort();
    // The second half again through the status window.
    lk::WinWrite(2, bytes.substr(size / 2));
    checkCursor(2);
    return 0;
}
