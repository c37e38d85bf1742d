/*
 * Clears state held in four modules through one call.
 */
#include "door/libraryreset.h"

#include "comm/serial_tables.h"
#include "door/doorstate.h"
#include "door/hostmessages.h"
#include "output/windowcore.h"

namespace lk {

void resetLibrary() {
    resetDoorState();
    serial::resetSerialDriver();
    win::resetWindows();
    // Without this, showToCaller could take the last run's port as still open.
    resetHostMessages();
}

}  // namespace lk
