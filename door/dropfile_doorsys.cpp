// DOOR.SYS: the caller in 31 text lines (many BBSes write 52; the door reads the first 31 and the
// write-back keeps the rest as the BBS wrote them).
#include "comm/timelimits.h"
#include "door/dropfile_frame.h"
#include "door/dropfile_io.h"
#include "door/dropfiles.h"
#include "platform/runtime/number_text.h"

namespace lk {

namespace {

constexpr int kDoorSysLines = 31;

const char* yesNo(float flag) {
    return flag == -1 ? "Y" : "N";
}

// Line 20 when the caller chose the graphics in this call (else it goes back as the BBS wrote
// it): "GR" for an ANSI caller; a plain caller by data bits, "7E" or "NG". Every graphics mode
// but 0 counts as ANSI, so the line is always there and the lines after it never move.
const char* graphicsCode(const DoorState& d) {
    if (d.graphicsMode != 0) return "GR";
    return d.dataBits == 7 ? "7E" : "NG";
}

void readDoorSysFields(DoorState& d) {
    const DropLines f = DropLines::read(d.dropFilePath);
    CallerRecord& c = d.caller;

    const std::string port = f.item(1, "port");
    const int32_t connectSpeed = f.int32(2, "connect speed");
    d.dataBits = static_cast<float>(f.number(3, "data bits"));
    d.nodeNumber = static_cast<float>(f.number(4, "node"));
    const std::string lockedPort = f.item(5, "port locked");
    if (f.item(6, "display") == "Y") d.displayOn = -1;
    if (f.item(7, "printer") == "Y") d.printerOn = -1;
    if (f.item(8, "page bell") == "Y") d.pageBell = -1;
    if (f.item(9, "caller alarm") == "Y") d.callerAlarm = -1;
    d.userName = f.item(10, "user name");
    c.city = f.whole(11, "city");
    c.homePhone = f.item(12, "home phone");
    c.dataPhone = f.item(13, "data phone");
    c.password = f.item(14, "password");
    c.securityLevel = f.int32(15, "security level");
    c.timesOn = f.int16(16, "times on");
    c.lastDateOn = f.item(17, "last date on");
    f.number(18, "seconds remaining");
    d.minutesAtEntry = static_cast<float>(f.number(19, "minutes remaining"));
    d.graphicsMode = f.item(20, "graphics") == "GR" ? 1 : 0;
    c.pageLength = f.int16(21, "page length");
    c.expertFlag = f.item(22, "expert flag");
    c.conferences = f.item(23, "conferences");
    c.conferenceNumber = f.int16(24, "conference");
    c.expirationDate = f.item(25, "expiration date");
    d.userRecordNumber = static_cast<float>(f.number(26, "user record"));
    c.protocol = f.item(27, "protocol");
    c.uploadCount = f.int16(28, "uploads");
    c.downloadCount = f.int16(29, "downloads");
    c.downloadK = f.number(30, "kilobytes downloaded");
    c.byteLimit = f.number(31, "download limit");

    // COM0 is a local call whatever the speeds say; "Y" on line 5 locks a remote port at 19200.
    d.commPort = f.portDigit(1, "port", 3);
    if (port.substr(0, 4) == "COM0") {
        d.portSpeed = 1;
        d.commPort = 0;
        noPortNamed();
    } else {
        d.portSpeed = connectSpeed;
        if (lockedPort == "Y") d.portSpeed = 19200;
    }
    d.userFirstName = firstNameWithBlank(d.userName);
}

}  // namespace

void readDoorSys(const std::string& irqOption, const std::string& addrOption) {
    readDropFile(irqOption, addrOption, readDoorSysFields);
}

void writeBackDoorSys() {
    DoorState& d = door();
    const CallerRecord& c = d.caller;
    const DropLines f = DropLines::read(d.dropFilePath);
    f.require(kDoorSysLines, "download limit");  // a file that shrank since start-up stays as it is
    const std::string port = f.item(1, "port");
    f.portDigit(1, "port", 3);
    const int32_t connectSpeed = f.int32(2, "connect speed");
    d.dataBits = static_cast<float>(f.number(3, "data bits"));
    const std::string lockedPort = f.item(5, "port locked");
    const float minutes = minutesLeftNow();

    std::string out;
    appendLine(out, port);
    out += f.keptNumberLine(2, "connect speed", pc::numberLine(static_cast<double>(connectSpeed)));
    out += pc::numberLine(d.dataBits);
    out += pc::numberLine(d.nodeNumber);
    appendLine(out, lockedPort);
    appendLine(out, yesNo(d.displayOn));
    appendLine(out, yesNo(d.printerOn));
    appendLine(out, yesNo(d.pageBell));
    appendLine(out, yesNo(d.callerAlarm));
    appendLine(out, d.userName);
    appendLine(out, f.keptWhole(11, "city", c.city));
    appendLine(out, f.keptItem(12, "home phone", c.homePhone));
    appendLine(out, f.keptItem(13, "data phone", c.dataPhone));
    appendLine(out, f.keptItem(14, "password", c.password));
    out += pc::numberLine(static_cast<double>(c.securityLevel));
    out += pc::numberLine(static_cast<double>(c.timesOn));
    appendLine(out, f.keptItem(17, "last date on", c.lastDateOn));
    out += pc::numberLine(minutes * 60);
    out += pc::numberLine(minutes);
    appendLine(out, d.callerChoseGraphics ? graphicsCode(d) : f.whole(20, "graphics"));
    out += pc::numberLine(static_cast<double>(c.pageLength));
    appendLine(out, f.keptItem(22, "expert flag", c.expertFlag));
    appendLine(out, f.keptItem(23, "conferences", c.conferences));
    out += pc::numberLine(static_cast<double>(c.conferenceNumber));
    appendLine(out, f.keptItem(25, "expiration date", c.expirationDate));
    out += pc::numberLine(d.userRecordNumber);
    appendLine(out, f.keptItem(27, "protocol", c.protocol));
    out += pc::numberLine(static_cast<double>(c.uploadCount));
    out += pc::numberLine(static_cast<double>(c.downloadCount));
    out += pc::numberLine(c.downloadK);
    out += pc::numberLine(c.byteLimit);
    for (int n = kDoorSysLines + 1; n <= f.count(); ++n) appendLine(out, f.whole(n, "kept"));
    replaceDropFile(d.dropFilePath, out);
}

}  // namespace lk
