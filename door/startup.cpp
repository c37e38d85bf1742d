#include "door/startup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "comm/serial.h"
#include "door/doorstate.h"
#include "door/dropfile_frame.h"
#include "door/dropfiles.h"
#include "door/hostmessages.h"
#include "door/locallogon.h"
#include "output/localwindow.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/pc.h"
#include "platform/runtime/shown_text.h"
#include "platform/runtime/sysop_log.h"
#include "util/fileexists.h"

namespace lk {

namespace {

constexpr float kLightRed = 12;
constexpr float kYellow = 14;
constexpr float kBlack = 0;

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// An option written as one token (IRQ=5, ADDR=&H2E8, LOCKED:19200): the token from the keyword to
// the next blank, cut from the tail together with that blank.
std::string takeToken(std::string& tail, std::string_view keyword) {
    size_t at = tail.find(keyword);
    if (at == std::string::npos) return {};
    size_t end = tail.find(' ', at);
    if (end == std::string::npos) {
        std::string token = tail.substr(at);
        tail.erase(at);
        return token;
    }
    std::string token = tail.substr(at, end - at);
    tail.erase(at, end - at + 1);
    return token;
}

bool takeWord(std::string& tail, std::string_view word) {
    size_t at = tail.find(word);
    if (at == std::string::npos) return false;
    tail.erase(at, word.size());
    return true;
}

// DROPFILE=path, cut from the tail as typed, before anything is upper-cased or searched: the path
// keeps its case, and no option is found inside it ("/bbs/local/door.sys" holds LOCAL). The path
// runs to the next blank, or from a double quote to the next one (a path with blanks); the blank
// after it goes too.
bool takeDropFile(std::string& tail, std::string& path) {
    const size_t at = upperAscii(tail).find("DROPFILE=");
    if (at == std::string::npos) return false;
    const size_t start = at + 9;
    size_t cut = 0;
    if (start < tail.size() && tail[start] == '"') {
        const size_t close = tail.find('"', start + 1);
        path = tail.substr(start + 1, close == std::string::npos ? close : close - start - 1);
        cut = close == std::string::npos ? tail.size() : close + 1;
    } else {
        cut = std::min(tail.find(' ', start), tail.size());
        path = tail.substr(start, cut - start);
    }
    if (cut < tail.size() && tail[cut] == ' ') ++cut;
    tail.erase(at, cut - at);
    return true;
}

// LOCAL counts only where it is not the start of LOCAL2.
bool takeLocal(std::string& tail) {
    for (size_t at = tail.find("LOCAL"); at != std::string::npos; at = tail.find("LOCAL", at + 1)) {
        if (at + 5 < tail.size() && tail[at + 5] == '2') continue;
        tail.erase(at, 5);
        return true;
    }
    return false;
}

int32_t roundToInt32(double value) {
    double r = std::nearbyint(value);
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        return 0;  // no speed a port can run at; the drop file's speed stays
    return static_cast<int32_t>(r);
}

const char* const kExampleLines[] = {
    "Example: DOOR DOORCONF.CFG        (for local or remote use)",
    "         DOOR DOORCONF.CFG LOCAL  (for local mode use)",
};

[[noreturn]] void failStart(const std::string& text, bool withExamples) {
    const std::string message = pc::shownText(text);  // it names what GAME.CFG says
    SetLocalColor(kLightRed, kBlack);
    LocalWrite(message, 1);
    if (withExamples) {
        SetLocalColor(kYellow, kBlack);
        for (const char* line : kExampleLines) LocalWrite(line, 1);
    }
    // The examples are for whoever typed the command line, in one line on stderr after the
    // refusal; the log and the caller get the refusal alone.
    reportRefusal(message, message);
    if (withExamples && !stderrIsCallersLine())
        for (const char* line : kExampleLines) pc::stderrLine(line);
    abortStart();
}

// DOS ignores the blanks that end a file name; the name keeps them only in the messages.
std::string fileNameOf(const std::string& configName) {
    size_t end = configName.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : configName.substr(0, end + 1);
}

void readConfigurationLines(const std::string& configName) {
    DoorState& d = door();
    const std::string name = fileNameOf(configName);
    const std::string shown = "Configuration file ( " + configName + " )";
    int f = pc::files::freeFile();
    try {
        pc::files::open(f, name, pc::FileMode::Input);
    } catch (const pc::FileError& e) {
        failStart(shown + " cannot be opened: " + e.message(), false);
    }
    d.configFile = f;
    try {
        d.dropFilePath = upperAscii(pc::files::lineInput(f));
        d.boardName = pc::files::lineInput(f);
        d.sysopFirstName = pc::files::lineInput(f);
        d.sysopLastName = pc::files::lineInput(f);
    } catch (const pc::FileError&) {
        failStart(shown + " has fewer than 4 lines!", false);
    }
}

void checkFileSharing(bool networkOption) {
    DoorState& d = door();
    d.networkMode = 0;
    if (pc::dos::version().major >= 3 && pc::dos::shareInstalled()) {
        d.networkMode = 1;
        pc::dos::setSharingRetry(5, 2);
    }
    if (networkOption) d.networkMode = 1;
}

void setDefaults() {
    DoorState& d = door();
    d.defaultForeground = 11;
    d.inputEchoMask.clear();
    d.keyboardTimeout = 300;
    d.allowedChars.clear();
    for (int c = 1; c <= 255; ++c) d.allowedChars += static_cast<char>(c);
    d.allAllowedChars = d.allowedChars;
    d.moreInputMode = -1;
    d.fileNotFoundText = "File not found - Please report to sysop!";
}

void handOver(const CommandLine& line) {
    const std::string& type = door().bbsType;
    if (type.starts_with("LOCAL"))
        localLogon();
    else if (type.starts_with("PCB12"))
        readPcb12Drop(line.irqOption, line.addrOption);
    else if (type == "PCB145" || type == "PCB14")
        readPcb14Drop(line.irqOption, line.addrOption);
    else if (type == "DOORSYS")
        readDoorSys(line.irqOption, line.addrOption);
    else if (type == "RBBS")
        readDorinfo(line.irqOption, line.addrOption);
    else if (type == "WILDCAT")
        readCallInfo(line.irqOption, line.addrOption);
    else if (type == "DOOR32")
        readDoor32(line.irqOption, line.addrOption);
}

}  // namespace

CommandLine parseCommandTail(std::string_view rawTail) {
    CommandLine line;
    size_t first = rawTail.find_first_not_of(' ');
    std::string tail = first == std::string_view::npos ? "" : std::string(rawTail.substr(first));
    size_t blank = tail.find(' ');
    size_t p = blank == std::string::npos ? tail.size() : blank + 1;
    line.configName = upperAscii(tail.substr(0, p));
    std::string rest = tail.substr(p);
    line.dropFileGiven = takeDropFile(rest, line.dropFile);
    rest = upperAscii(rest);

    line.irqOption = takeToken(rest, "IRQ=");
    line.addrOption = takeToken(rest, "ADDR=&H");
    line.ps2 = takeWord(rest, "PS2");
    std::string locked = takeToken(rest, "LOCKED:");
    if (!locked.empty()) line.lockedSpeed = roundToInt32(pc::numberFromText(locked.substr(7)));
    if (takeLocal(rest)) line.bbsType = "LOCAL";
    for (const char* type : {"LOCAL2", "PCB121", "PCB122", "DOORSYS", "RBBS", "WILDCAT", "DOOR32"})
        if (takeWord(rest, type)) line.bbsType = type;
    line.utf8 = takeWord(rest, "UTF8");
    line.network = takeWord(rest, "NETWORK");
    line.leftOver = rest;
    return line;
}

std::vector<std::string> ignoredWords(std::string_view leftOver) {
    std::vector<std::string> words;
    for (size_t at = leftOver.find_first_not_of(' '); at != std::string_view::npos;
         at = leftOver.find_first_not_of(' ', at)) {
        const size_t end = std::min(leftOver.find(' ', at), leftOver.size());
        words.emplace_back(leftOver.substr(at, end - at));
        at = end;
    }
    return words;
}

std::string bbsTypeForDropFile(std::string_view rawPath) {
    const std::string path = upperAscii(rawPath);
    // DOOR32.SYS before the rest: no other rule applies to it (a DORINFO directory included).
    if (endsWith(path, "DOOR32.SYS")) return "DOOR32";
    std::string type = "PCB14";
    if (endsWith(path, "PCBOARD.SYS")) type = "PCB14";
    if (endsWith(path, "DOOR.SYS")) type = "DOORSYS";
    if (endsWith(path, "CALLINFO.BBS")) type = "WILDCAT";
    if (path.find("DORINFO") != std::string_view::npos) type = "RBBS";
    return type;
}

void startDoor() {
    DoorState& d = door();
    // Bits 4 and 5 of the equipment byte both set: the monochrome adapter's buffer at B000h.
    uint8_t equipment = pc::peek(pc::bda::kSegment, pc::bda::kEquipment);
    d.videoSegment = (equipment & 0x30) == 0x30 ? 0xB000 : 0xB800;

    WinDefine(1, 0, 1, 1, 23, 80);
    WinAnsiOn(1);
    WinDefine(2, 0, 24, 1, 25, 80);
    WinAnsiOn(2);
    d.activeWindow = 1;
    d.bbsType = "PCB14";

    CommandLine line = parseCommandTail(pc::commandTail());
    if (line.configName.empty()) failStart("No configuration file given!", true);
    if (line.configName == "LOCAL")
        failStart("Must still include a configuration file for local mode use!", true);
    if (fileExists(fileNameOf(line.configName)) == 0)
        failStart("Configuration file ( " + line.configName + " ) not found!", false);

    readConfigurationLines(line.configName);
    if (line.dropFileGiven) {
        // A host whose placeholder came out empty: no other node's drop file is read instead.
        if (line.dropFile.empty()) failStart("The DROPFILE= option names no drop file!", false);
        d.dropFilePath = line.dropFile;
    }
    d.bbsType = bbsTypeForDropFile(d.dropFilePath);
    for (const std::string& word : ignoredWords(line.leftOver))
        tellSysop("The command line's \"" + word +
                  "\" is no option and no drop-file type: ignored");

    if (line.ps2) comUsePs2Ports();
    d.lockedSpeed = line.lockedSpeed;
    d.utf8Caller = line.utf8;
    if (!line.bbsType.empty()) d.bbsType = line.bbsType;
    checkFileSharing(line.network);
    setDefaults();

    handOver(line);
    logRunStart();
    d.timeAdjustment = 0;
}

int configFileNumber() {
    return door().configFile;
}

void abortStart() {
    pc::files::closeAll();
    pc::exitProcess(1);
}

}  // namespace lk
