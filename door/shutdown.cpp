// The orderly end of a live door: the busy marker removed, the closing sequence, the drop file
// written back for the BBS, DOS's sharing retry put back, the port released, exit code 0.
#include "door/shutdown.h"

#include <cmath>

#include "comm/commport.h"
#include "comm/serial.h"
#include "door/doorstate.h"
#include "door/dropfile_frame.h"
#include "door/dropfile_io.h"
#include "door/dropfiles.h"
#include "output/lineoutput.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/pc.h"
#include "platform/runtime/sysop_log.h"

namespace lk {

namespace {

// The dots come one a second for whoever watches them: the caller while the carrier holds, or a
// sysop at a console of his own. After a hang-up with nobody watching, or when the host is ending
// the run, the pauses would only keep the node from the next caller.
bool closingPausesSeen() {
    const DoorState& d = door();
    if (pc::endRequested()) return false;
    return d.portSpeed != 1 || d.sysopAtConsole;
}

void showClosingSequence() {
    PrintLine("Closing Door ", 0, 0, 10);
    for (int dot = 0; dot < 3; ++dot) {
        if (closingPausesSeen()) waitSeconds(1);
        PrintLine(". ", 0, 0, 13);
    }
    PrintLine("@X0CClick!", 0, 1, 12);
    PrintLine("@X0EReturning you to @BOARDNAME@ @X0D. . . @X0FPlease wait @X0D. . .", 0, 1, 14);
}

void writeBackForBbs(const std::string& bbsType) {
    if (bbsType == "PCB145" || bbsType == "PCB14") {
        writeBackPcb14();
    } else if (bbsType.substr(0, 5) == "PCB12") {
        writeBackPcb12();
    } else if (bbsType == "DOORSYS") {
        writeBackDoorSys();
    } else if (bbsType == "WILDCAT") {
        writeBackCallInfo();
    } else if (bbsType == "RBBS") {
        writeBackDorinfo();
    }
    // LOCAL and LOCAL2: no drop file to give back. DOOR32: its hosts never read it back, so the
    // BBS keeps the file as it wrote it.
}

}  // namespace

[[noreturn]] void closeDoor() {
    DoorState& d = door();
    if (d.busyFileCreated == 1) {
        pc::dos::remove(d.busyFileName);
        d.busyFileCreated = 0;
    }
    showClosingSequence();
    // For the log's end line: the call ended before the night's work was done.
    pc::noteRunOutcome("the call ended through the door's shutdown");

    // A drop file that vanished or shrank since start-up is left to the BBS as it is; the door
    // still ends and releases the port.
    try {
        writeBackForBbs(d.bbsType);
    } catch (const DropFileFault& fault) {
        tellSysop(fault.what());
        tellSysop(fault.fileChanged() ? "The drop file may be written back only in part."
                                      : "The drop file is not written back.");
    } catch (const pc::FileError& error) {
        tellSysop("Drop file ( " + d.dropFilePath + " ): " + error.message());
        tellSysop("The drop file is not written back.");
    }

    if (d.networkMode == 1) pc::dos::setSharingRetry(3, 1);
    if (d.portSpeed != 1) {
        const auto port = static_cast<int16_t>(std::lround(d.commPort));
        comSetCtsFlow(port, 0);
        flushRemote();  // the goodbye reaches the caller before the port is given back
        comClose(port);
    }
    pc::files::closeAll();
    pc::exitProcess(0);
}

}  // namespace lk
