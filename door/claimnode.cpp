#include "door/claimnode.h"

#include <string>

#include "door/doorstate.h"
#include "door/shutdown.h"
#include "output/lineoutput.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"
#include "util/doserror.h"
#include "util/fileexists.h"

namespace lk {

namespace {

[[noreturn]] void nodeIsBusy() {
    DoorState& d = door();
    PrintLine("Sorry, but " + d.programTitle + " is in use by the other node.", 0, 1, 12);
    closeDoor();
}

}  // namespace

void ClaimNode() {
    DoorState& d = door();
    if (fileExists(d.busyFileName) == -1) nodeIsBusy();
    // Created exclusively: of two nodes starting at once only one gets the marker.
    uint16_t handle = 0;
    uint16_t err = pc::dos::createNew(d.busyFileName, 0, handle);
    if (err == pc::dos::kFileExists) nodeIsBusy();
    if (err != 0) throw pc::FileError(dosErrorMessage(err), d.busyFileName);
    std::string line = d.programTitle + " - Now Busy - Lantern Kit 4.0 - By Arden Quill\r\n";
    uint16_t written = 0;
    uint16_t writeErr =
        pc::dos::write(handle, line.data(), static_cast<uint16_t>(line.size()), written);
    pc::dos::close(handle);
    if (writeErr != 0 || written < line.size()) {
        pc::dos::remove(d.busyFileName);
        throw pc::FileError(writeErr ? dosErrorMessage(writeErr) : "Disk full", d.busyFileName);
    }
    d.busyFileCreated = 1;
}

}  // namespace lk
