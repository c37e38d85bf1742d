// PCBOARD.SYS: one 128-byte binary record, in two layouts (PCB14/PCB145 and PCB12/PCB121/PCB122).
// The write-backs change their fields in record 1 and keep every other byte of the file.
#include <algorithm>
#include <cmath>

#include "comm/timelimits.h"
#include "door/dropfile_frame.h"
#include "door/dropfile_io.h"
#include "door/dropfiles.h"
#include "platform/runtime/number_text.h"

namespace lk {

namespace {

constexpr int kRecordLength = 128;

std::string field(const std::string& record, int offset, int width) {
    return record.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(width));
}

double numberAt(const std::string& record, int offset, int width) {
    return pc::numberFromText(field(record, offset, width));
}

std::string withoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The display, printer, page-bell and caller-alarm switches at offsets 0, 2, 4 and 6.
void readSwitches(DoorState& d, const std::string& record) {
    d.displayOn = static_cast<float>(numberAt(record, 0, 2));
    d.printerOn = static_cast<float>(numberAt(record, 2, 2));
    d.pageBell = static_cast<float>(numberAt(record, 4, 2));
    d.callerAlarm = static_cast<float>(numberAt(record, 6, 2));
}

// Each switch as its number text without a leading blank, padded to 2: "-1" or "0 ".
void writeSwitches(const DoorState& d, std::string& record) {
    const float switches[] = {d.displayOn, d.printerOn, d.pageBell, d.callerAlarm};
    for (int i = 0; i < 4; ++i) {
        std::string text = pc::numberText(switches[i]);
        text.resize(2, ' ');
        record.replace(static_cast<std::size_t>(2 * i), 2, text);
    }
}

void readSysopFlag(DoorState& d, char flag) {
    if (flag == 'N') d.sysopNext = -1;
    if (flag == 'X') d.exitToDos = -1;
}

// The sysop flag as the BBS reads it back: "X" wins over "N"; a blank when neither is set.
void writeSysopFlag(const DoorState& d, std::string& record, int width) {
    std::string flag;
    if (d.sysopNext == -1) flag = "N";
    if (d.exitToDos == -1) flag = "X";
    if (d.sysopNext == 0 && d.exitToDos == 0) flag = " ";
    if (flag.empty()) return;  // a value the door does not know: the BBS's byte stays
    flag.resize(static_cast<std::size_t>(width), ' ');
    record.replace(8, static_cast<std::size_t>(width), flag);
}

void readPcb14Fields(DoorState& d) {
    const std::string record = readDropBytes(d.dropFilePath, kRecordLength);
    readSwitches(d, record);
    readSysopFlag(d, record[8]);
    d.graphicsMode = record[11] == 'Y' ? 1 : 0;
    if (record[11] == '7') d.dataBits = 7;
    d.caller.password = field(record, 40, 12);
    d.caller.byteLimit = getInt16(record, 63);
    d.userName = withoutTrailingBlanks(field(record, 84, 25));
    d.minutesAtEntry = getInt16(record, 109);
    d.nodeNumber = static_cast<unsigned char>(record[111]);
    d.caller.lastMessageRead = getInt32(record, 121);

    // The port speed, else the connect speed; a connect speed "Local" is a local call.
    const bool localConnect = record[18] == 'L';
    double speed = numberAt(record, 13, 5);
    if (speed == 0 && !localConnect) speed = numberAt(record, 18, 5);
    d.portSpeed = localConnect ? 1 : toInt32(speed, d.dropFilePath, "offset 13 (speed)");
    // The port "COM" + digit + ":"; "COM0:" or "COM :" is a local call whatever the speeds say.
    const char port = record[125];
    if (port != ' ' && (port < '0' || port > '9'))
        throw DropFileFault("Drop file ( " + d.dropFilePath +
                            " ) offset 125 (port) names no port (COM0 to COM9)");
    d.commPort = static_cast<float>(pc::numberFromText(std::string(1, port)));
    if (port == '0' || port == ' ') {
        d.portSpeed = 1;
        d.commPort = 0;
        noPortNamed();
    }
    d.userFirstName = firstNameWithoutBlank(d.userName);
}

void readPcb12Fields(DoorState& d) {
    const std::string record = readDropBytes(d.dropFilePath, kRecordLength);
    readSwitches(d, record);
    readSysopFlag(d, record[8]);
    d.portSpeed = record[10] == 'L'
                      ? 1
                      : toInt32(numberAt(record, 10, 4), d.dropFilePath, "offset 10 (speed)");
    d.userName = withoutTrailingBlanks(field(record, 14, 27));
    d.graphicsMode = record[56] == 'Y' ? 1 : 0;
    d.minutesAtEntry = std::floor(getFloat(record, 76) / 60);
    d.commPort = d.bbsType == "PCB121" ? 1 : 2;
    d.userFirstName = firstNameWithoutBlank(d.userName);
}

}  // namespace

void readPcb14Drop(const std::string& irqOption, const std::string& addrOption) {
    readDropFile(irqOption, addrOption, readPcb14Fields);
}

void readPcb12Drop(const std::string& irqOption, const std::string& addrOption) {
    readDropFile(irqOption, addrOption, readPcb12Fields);
}

void writeBackPcb14() {
    const DoorState& d = door();
    std::string file = readDropBytes(d.dropFilePath, kRecordLength);
    writeSwitches(d, file);
    writeSysopFlag(d, file, 1);
    file.replace(40, 12, d.caller.password.str());
    // The chat credit goes into the upload/chat credit field, kept within its 16 bits.
    const double credit =
        std::nearbyint(getInt16(file, 78) + static_cast<double>(d.timeAdjustment));
    putInt16(file, 78, static_cast<int16_t>(std::clamp(credit, -32768.0, 32767.0)));
    putInt32(file, 121, d.caller.lastMessageRead);
    replaceDropFile(d.dropFilePath, file);
}

void writeBackPcb12() {
    DoorState& d = door();
    std::string file = readDropBytes(d.dropFilePath, kRecordLength);
    writeSwitches(d, file);
    writeSysopFlag(d, file, 2);
    float minutes = minutesLeftNow();
    if (!(minutes > 0)) minutes = 0;
    d.minutesLeft = minutes;
    putFloat(file, 76, minutes * 60 + d.timeAdjustment);
    replaceDropFile(d.dropFilePath, file);
}

}  // namespace lk
