// DOOR32.SYS: the caller in 11 text lines, as today's hosts write it (lines ending CR LF or LF,
// the file often named in lower case). Its line is no COM port but the connection the host gives
// the door: a descriptor it hands over (line 2), or the door's standard input/output; that line
// backs COM1, the door's port. Every call through a drop file has a caller: comm type 0 too is a
// caller on standard input/output. Hosts do not read the file back, so there is no write-back:
// the BBS keeps its file as it wrote it.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/dropfile_frame.h"
#include "door/dropfile_io.h"
#include "door/dropfiles.h"
#include "platform/runtime/caller_line.h"

namespace lk {

namespace {

constexpr int kDoor32Port = 1;
// No host writes a field this long; a longer line is not a DOOR32.SYS.
constexpr std::size_t kLongestLine = 255;
// A host with no modem between it and the caller may write a rate of 0; the port then opens at
// a rate every line takes (a socket has no rate at all).
constexpr int32_t kRateWithoutModem = 38400;

enum CommType { kLocal = 0, kSerial = 1, kTelnet = 2 };

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string fieldName(const DropLines& f, int n, std::string_view what) {
    return "Drop file ( " + f.path() + " ) line " + std::to_string(n) + " (" + std::string(what) +
           ")";
}

// A line as its field: blanks and tabs around it dropped, refused when it is too long.
std::string text(const DropLines& f, int n, std::string_view what) {
    const std::string& line = f.whole(n, what);
    if (line.size() > kLongestLine) {
        throw DropFileFault(fieldName(f, n, what) + " is longer than " +
                            std::to_string(kLongestLine) + " characters");
    }
    return std::string(trimmed(line));
}

// Whether the host put the caller on the door's standard input/output: comm type 0 (a host's
// door on its stdio; the sysop tries the door out with LOCAL or LOCAL2, not through a drop file),
// a handle of -1 (the host has no descriptor to hand over), or the door's own stdin or stdout when
// the two are one connection. Any other handle is a descriptor the host handed over.
bool callerOnStandardIo(CommType type, int32_t handle) {
    if (type == kLocal || handle < 0) return true;
    return (handle == 0 || handle == 1) && pc::standardIoIsOneConnection();
}

// The line of COM1, the door's port. The sysop's GH_COM1 wins before the handle is looked at;
// otherwise the caller is on standard input/output or on the host's descriptor. What the host
// speaks there: on comm type 2 telnet it has negotiated already, which only a handed-over socket
// still carries (the line decides); on standard input/output the host has taken telnet out.
void takeTheHostsLine(const DropLines& f, CommType type, int32_t handle) {
    if (pc::comLineFromEnvironment(kDoor32Port)) {
        if (type == kTelnet) pc::askComLineOption(kDoor32Port, "negotiated");
        if (!callerOnStandardIo(type, handle)) {
            tellSysop("GH_COM1 names the line of COM1: the drop file's descriptor " +
                      std::to_string(handle) + " is not used");
        }
        return;
    }
    if (callerOnStandardIo(type, handle)) {
        pc::nameComLine(kDoor32Port, "stdio");
        return;
    }
    if (!pc::descriptorHandedOver(handle)) {
        // Checked against what was open when the program started: by now the door's own files
        // sit on the low numbers.
        throw DropFileFault(fieldName(f, 2, "comm handle") + ": descriptor " +
                            std::to_string(handle) + " is not open in this process");
    }
    std::string line = "fd:" + std::to_string(handle);
    if (type == kTelnet) line += ",negotiated";
    pc::nameComLine(kDoor32Port, line);
}

void readDoor32Fields(DoorState& d) {
    const DropLines f = DropLines::read(d.dropFilePath);
    const int32_t type = f.strictInt32(1, "comm type");
    const int32_t handle = f.strictInt32(2, "comm handle");
    const int32_t rate = f.strictInt32(3, "baud rate");
    const std::string software = text(f, 4, "BBS software");
    d.userRecordNumber = static_cast<float>(f.strictInt32(5, "user record"));
    d.userName = text(f, 6, "real name");
    text(f, 7, "handle");  // the alias: the door names its callers by their real names
    d.caller.securityLevel = f.strictInt32(8, "security level");
    d.minutesAtEntry = static_cast<float>(f.strictInt32(9, "minutes left"));
    // 0 ASCII; 1 ANSI, and Avatar, RIP and the richest graphics shown as ANSI.
    d.graphicsMode = f.strictInt32(10, "emulation") == 0 ? 0 : 1;
    d.nodeNumber = static_cast<float>(f.strictInt32(11, "node"));
    if (type != kLocal && type != kSerial && type != kTelnet) {
        throw DropFileFault(fieldName(f, 1, "comm type") + ": " + std::to_string(type) +
                            " is not 0 (local), 1 (serial) or 2 (telnet)");
    }

    // The name of the host's software stands for the board in the closing sequence.
    if (!software.empty()) d.boardName = software;
    d.userFirstName = firstNameWithBlank(d.userName);
    takeTheHostsLine(f, static_cast<CommType>(type), handle);
    d.commPort = kDoor32Port;
    d.portSpeed = rate > 0 ? rate : kRateWithoutModem;
}

}  // namespace

void readDoor32(const std::string& irqOption, const std::string& addrOption) {
    readDropFile(irqOption, addrOption, readDoor32Fields);
}

}  // namespace lk
