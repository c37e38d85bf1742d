// CALLINFO.BBS: the caller in text lines, the door reading the first 29; the write-back carries
// the lines the door does not use (11, and 29 onwards) as the BBS wrote them, and every text
// field the door did not change that its field could not hold whole.
#include "comm/timelimits.h"
#include "door/dropfile_frame.h"
#include "door/dropfile_io.h"
#include "door/dropfiles.h"
#include "platform/runtime/number_text.h"

namespace lk {

namespace {

constexpr int kCallInfoLines = 29;

// Line 2's speed codes; any other code leaves portSpeed as it was.
bool speedForCode(double code, int32_t& speed) {
    constexpr int32_t kSpeeds[] = {2400, 300, 1200, 9600, 19200, 38400};
    for (int i = 0; i < 6; ++i) {
        if (code == i) {
            speed = kSpeeds[i];
            return true;
        }
    }
    return false;
}

void readCallInfoFields(DoorState& d) {
    const DropLines f = DropLines::read(d.dropFilePath);
    CallerRecord& c = d.caller;

    d.userName = f.item(1, "user name");
    speedForCode(f.number(2, "speed code"), d.portSpeed);
    c.city = f.whole(3, "city");
    c.securityLevel = f.int32(4, "security level");
    d.minutesAtEntry = static_cast<float>(f.number(5, "minutes remaining"));
    d.graphicsMode = f.item(6, "graphics") == "COLOR" ? 1 : 0;
    c.password = f.item(7, "password");
    d.userRecordNumber = static_cast<float>(f.number(8, "user record"));
    c.callInfoLine9 = f.int16(9, "line 9");
    c.logonTime = f.item(10, "logon time");
    f.item(11, "line 11");
    c.conferences = f.item(12, "conferences");
    c.callInfoLine13 = f.int16(13, "line 13");
    c.callInfoLine14 = f.number(14, "line 14");
    c.byteLimit = f.number(15, "download limit");
    c.downloadK = f.number(16, "kilobytes downloaded");
    c.homePhone = f.item(17, "home phone");
    c.lastDateOn = f.item(18, "last date on");
    c.expertFlag = f.item(19, "expert flag") == "NOVICE" ? "N" : "Y";
    c.protocol = f.item(20, "protocol");
    c.callInfoLine21 = f.item(21, "line 21");
    c.timesOn = f.int16(22, "times on");
    c.pageLength = f.int16(23, "page length");
    c.callInfoLine24 = f.int16(24, "line 24");
    c.uploadCount = f.int16(25, "uploads");
    c.downloadCount = f.int16(26, "downloads");
    d.dataBits = f.item(27, "data bits") == "7" ? 7 : 8;
    const bool local = f.item(28, "local or remote") == "LOCAL";
    const std::string port = f.item(29, "port");

    // The port's digit ends line 29 ("COM1"); a local call uses none.
    d.commPort = local ? 0 : f.portDigit(29, "port", port.size() - 1);
    if (local) {
        d.portSpeed = 1;
        d.commPort = 0;
    }
    d.pageBell = 0;
    d.callerAlarm = 0;
    d.nodeNumber = 1;
    d.userFirstName = firstNameWithBlank(d.userName);
}

}  // namespace

void readCallInfo(const std::string& irqOption, const std::string& addrOption) {
    readDropFile(irqOption, addrOption, readCallInfoFields);
}

void writeBackCallInfo() {
    DoorState& d = door();
    const CallerRecord& c = d.caller;
    const DropLines f = DropLines::read(d.dropFilePath);
    f.require(kCallInfoLines, "port");  // a file that shrank since start-up stays as it is
    const float speedCode = static_cast<float>(f.number(2, "speed code"));

    std::string out;
    appendLine(out, d.userName);
    out += f.keptNumberLine(2, "speed code", pc::numberLine(speedCode));
    appendLine(out, f.keptWhole(3, "city", c.city));
    out += pc::numberLine(static_cast<double>(c.securityLevel));
    out += pc::numberLine(minutesLeftNow());
    appendLine(out, !d.callerChoseGraphics ? f.whole(6, "graphics")
                    : d.graphicsMode == 1  ? "COLOR"
                                           : "MONO");
    appendLine(out, f.keptItem(7, "password", c.password));
    out += pc::numberLine(d.userRecordNumber);
    out += pc::numberLine(static_cast<double>(c.callInfoLine9));
    appendLine(out, f.keptItem(10, "logon time", c.logonTime));
    appendLine(out, f.whole(11, "line 11"));
    appendLine(out, f.keptItem(12, "conferences", c.conferences));
    out += pc::numberLine(static_cast<double>(c.callInfoLine13));
    out += pc::numberLine(c.callInfoLine14);
    out += pc::numberLine(c.byteLimit);
    out += pc::numberLine(c.downloadK);
    appendLine(out, f.keptItem(17, "home phone", c.homePhone));
    appendLine(out, f.keptItem(18, "last date on", c.lastDateOn));
    appendLine(out, c.expertFlag == "N" ? "NOVICE" : "EXPERT");
    appendLine(out, f.keptItem(20, "protocol", c.protocol));
    appendLine(out, f.keptItem(21, "line 21", c.callInfoLine21));
    out += pc::numberLine(static_cast<double>(c.timesOn));
    out += pc::numberLine(static_cast<double>(c.pageLength));
    out += pc::numberLine(static_cast<double>(c.callInfoLine24));
    out += pc::numberLine(static_cast<double>(c.uploadCount));
    out += pc::numberLine(static_cast<double>(c.downloadCount));
    // Line 27 is number text: the sign's place (a blank) and the digits, no trailing blank.
    std::string dataBits = pc::numberLine(d.dataBits);
    appendLine(out, dataBits.substr(0, dataBits.size() - 3));
    appendLine(out, d.portSpeed == 1 ? "LOCAL" : "REMOTE");
    // Line 29 and every line after it, however many the BBS wrote.
    for (int n = kCallInfoLines; n <= f.count(); ++n) appendLine(out, f.whole(n, "kept"));
    replaceDropFile(d.dropFilePath, out);
}

}  // namespace lk
