// DOOR32.SYS: the caller in 11 text lines, as today's hosts write it (lines ending CR LF or LF,
// the file often named in lower case). Its line is no COM port but a descriptor the host hands
// over (line 2): that descriptor becomes the line of COM1, the door's port. Hosts do not read the
// file back, so there is no write-back: the BBS keeps its file as it wrote it.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/dropfile_frame.h"
#include "door/dropfile_io.h"
#include "door/dropfiles.h"
#include "door/startup.h"
#include "platform/host/HostDescriptor.h"
#include "platform/host/LineEndpoint.h"
#include "platform/pc/Machine.h"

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

// Comm types 1 and 2: the host's descriptor becomes the line of the door's port, unless the
// sysop's environment names another line for that port; type 2 turns on telnet either way.
void takeTheHostsLine(const DropLines& f, CommType type, int32_t handle) {
    if (handle < 0) {
        // Hosts that write -1 expect the door to connect back to them; this door does not.
        throw DropFileFault(fieldName(f, 2, "comm handle") + ": " + std::to_string(handle) +
                            " names no descriptor; the door takes the caller's connection only "
                            "as a descriptor the host hands over");
    }
    if (!pc::isOpenDescriptor(handle)) {
        throw DropFileFault(fieldName(f, 2, "comm handle") + ": descriptor " +
                            std::to_string(handle) + " is not open in this process");
    }
    std::string line = "fd:" + std::to_string(handle);
    if (type == kTelnet) line += ",telnet";
    if (!pc::assignComLine(pc::machine(), kDoor32Port, line)) {
        // The sysop's GH_COM1 wins; what the host speaks is still telnet on comm type 2.
        if (type == kTelnet) pc::addComLineOption(pc::machine(), kDoor32Port, "telnet");
        tellSysop("GH_COM1 names the line of COM1: the drop file's descriptor " +
                  std::to_string(handle) + " is not used");
    }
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
    if (type == kLocal) {
        d.portSpeed = 1;
        d.commPort = 0;
        return;
    }
    takeTheHostsLine(f, static_cast<CommType>(type), handle);
    d.commPort = kDoor32Port;
    d.portSpeed = rate > 0 ? rate : kRateWithoutModem;
}

}  // namespace

void readDoor32(const std::string& irqOption, const std::string& addrOption) {
    readDropFile(irqOption, addrOption, readDoor32Fields);
}

}  // namespace lk
