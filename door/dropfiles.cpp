// The frame every drop-file reader runs around its own format.
#include <cmath>
#include <string_view>

#include "comm/commport.h"
#include "comm/timelimits.h"
#include "door/dropfile_frame.h"
#include "door/dropfile_io.h"
#include "door/hostmessages.h"
#include "door/startup.h"
#include "output/localwindow.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/caller_line.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/pc.h"
#include "util/fileexists.h"

namespace lk {

namespace {

bool portIsCom0 = false;

}  // namespace

void noPortNamed() {
    portIsCom0 = true;
}

void tellSysop(const std::string& text) {
    SetLocalColor(12, 0);
    LocalWrite(text, 1);
    noteForSysop(text);
}

namespace {

// A drop file the door cannot use: said to the sysop, the log and the caller; files closed,
// exit code 1, so the BBS's log or the scheduler sees that the call was not served.
[[noreturn]] void refuseDropFile(const std::string& text) {
    SetLocalColor(12, 0);
    LocalWrite(text, 1);
    reportRefusal(text, text);
    abortStart();
}

// Text with line ends and no control byte a binary record's numbers bring (a NUL among them):
// a host's own text drop file (its CHAIN.TXT, say), named where a PCBOARD.SYS should be.
bool isTextOfLines(std::string_view bytes) {
    int lineEnds = 0;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n') ++lineEnds;
        if ((b < 0x20 && b != '\n' && b != '\r' && b != '\t') || b == 0x7F) return false;
    }
    return lineEnds >= 2;
}

// PCBOARD.SYS is what a name that matches no other drop file is read as; a file of text lines
// is none, and the sysop is told which files the door does read.
void refuseTextAsPcboard(const DoorState& d) {
    if (!d.bbsType.starts_with("PCB")) return;
    if (!isTextOfLines(readDropBytes(d.dropFilePath, 0))) return;
    throw DropFileFault("Drop file ( " + d.dropFilePath +
                        " ) is a text file of lines, no PCBOARD.SYS: the door reads PCBOARD.SYS, "
                        "DOOR.SYS, DORINFOn.DEF, CALLINFO.BBS or DOOR32.SYS");
}

}  // namespace

void readDropFile(const std::string& irqOption, const std::string& addrOption,
                  DropFormatReader readFormat) {
    DoorState& d = door();
    d.dataBits = 8;
    d.sysopFullName = d.sysopFirstName + " " + d.sysopLastName;
    if (fileExists(d.dropFilePath) == 0)
        refuseDropFile("Could not find ( " + d.dropFilePath + " )!");
    portIsCom0 = false;
    try {
        refuseTextAsPcboard(d);
        readFormat(d);
        if (!std::isfinite(d.minutesAtEntry)) {
            throw DropFileFault("Drop file ( " + d.dropFilePath +
                                " ): the minutes remaining are out of range");
        }
    } catch (const DropFileFault& fault) {
        // A drop file the door cannot trust: no port opened, no door run, nothing written back.
        refuseDropFile(fault.what());
    } catch (const pc::FileError& error) {
        // One it cannot read (a FIFO, a device, no permission): the same.
        refuseDropFile("Drop file ( " + d.dropFilePath + " ): " + error.message());
    }
    if (portIsCom0) tellSysop("the drop file names no port (COM0:): serving the call locally");
    if (d.portSpeed != 1) {
        if (d.utf8Caller) {
            pc::askComLineOption(static_cast<int>(std::lround(d.commPort)), "utf8");
        }
        openCommPort(irqOption, addrOption);
        noteCallersPortOpen();
    }
    // A caller served without a line types at the console (a host's pty): never the sysop then.
    // With the caller on a line, the console is the sysop's when that line did not take it.
    d.sysopAtConsole = d.portSpeed != 1 && pc::consoleStandsApart();

    int32_t day = 0, minute = 0;
    readDayAndMinute(day, minute);
    d.callDay = day;
    d.logoffMinute = static_cast<float>(minute) + d.minutesAtEntry;
    d.minutesLeft = minutesLeftNow();
    d.entryTime = pc::timeText().substr(0, 5);
    d.remoteOnly = 0;
    d.currentForeground = 7;
}

std::string firstNameWithBlank(const std::string& userName) {
    const std::size_t blank = userName.find(' ');
    return blank == std::string::npos ? userName : userName.substr(0, blank + 1);
}

std::string firstNameWithoutBlank(const std::string& userName) {
    return userName.substr(0, userName.find(' '));
}

}  // namespace lk
