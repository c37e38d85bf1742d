// The caller's time limit, the sysop's return key and the sysop's shell with the text screen
// kept in "LK40.BSV" meanwhile.
#include "comm/timelimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "comm/input.h"
#include "comm/serial.h"
#include "door/doorstate.h"
#include "door/shutdown.h"
#include "output/lineoutput.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/pc.h"
#include "util/doserror.h"
#include "util/fileexists.h"

namespace lk {

namespace {

constexpr float kTimeUp = 99;
constexpr float kLightRed = 12;
constexpr float kLightCyan = 11;

void warn(float minutes, const char* text) {
    DoorState& d = door();
    d.outputGuard = "N";
    NewLines(1);
    PrintLine(text, 1, 1, kLightRed);
    d.lastTimeWarning = minutes;
}

int16_t portNumber() {
    return static_cast<int16_t>(std::lround(door().commPort));
}

}  // namespace

void checkTimeLeft(float m) {
    DoorState& d = door();
    if (d.lastTimeWarning != 5 && m == 5) warn(5, "You have 5 minutes remaining.");
    if (d.lastTimeWarning != 3 && m == 3) warn(3, "You have 3 minutes remaining.");
    if (d.lastTimeWarning != 1 && m == 1) warn(1, "You have 1 minute remaining.");
    if (d.lastTimeWarning != kTimeUp && m <= 0) {
        NewLines(2);
        d.outputGuard = "N";
        d.lastTimeWarning = kTimeUp;
        PrintLine("Sorry, but your time is up!", 1, 1, kLightRed);
        closeDoor();
    }
}

void returnToBoard() {
    NewLines(3);
    PrintLine("Sysop requested you return to " + door().boardName + "...", 1, 1, kLightRed);
    closeDoor();
}

void sysopShell(float& deadline) {
    NewLines(2);
    PrintLine("Sysop has exited to DOS, please wait...", 0, 1, kLightCyan);
    saveScreen();
    // In a local call there is no port: the driver refuses both calls and nothing else differs.
    comSuspend(portNumber());
    std::string shell = pc::dos::commandInterpreter();
    uint16_t status = pc::dos::exec(shell, "");
    comResume(portNumber());
    restoreScreen();
    if (status != 0) throw pc::FileError(dosErrorMessage(status), shell);
    NewLines(2);
    PrintLine("Thank you for waiting!", 0, 1, kLightCyan);
    deadline = wholeSecondsNow() + door().keyboardTimeout;
}

// "LK40.BSV": FDh, the segment and offset the bytes came from and their count (16-bit words,
// little-endian), then the 4000 bytes of the 80 x 25 text screen.
namespace {
const char* const kScreenFile = "LK40.BSV";
constexpr uint16_t kScreenBytes = 4000;
constexpr int kHeaderBytes = 7;
constexpr uint8_t kScreenFileMark = 0xFD;

void putWord(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

uint16_t wordAt(const std::string& in, size_t at) {
    return static_cast<uint8_t>(in[at]) |
           (static_cast<uint16_t>(static_cast<uint8_t>(in[at + 1])) << 8);
}
}  // namespace

void saveScreen() {
    uint16_t segment = static_cast<uint16_t>(door().videoSegment);
    std::string bytes;
    bytes.reserve(kHeaderBytes + kScreenBytes);
    bytes += static_cast<char>(kScreenFileMark);
    putWord(bytes, segment);
    putWord(bytes, 0);
    putWord(bytes, kScreenBytes);
    const uint8_t* screen = pc::memoryAt(segment, 0);
    bytes.append(reinterpret_cast<const char*>(screen), kScreenBytes);

    int f = pc::files::freeFile();
    pc::files::open(f, kScreenFile, pc::FileMode::Output);
    pc::files::print(f, bytes);
    pc::files::close(f);
}

void restoreScreen() {
    // Gone (the sysop's shell may have removed it): there is nothing to put back.
    if (fileExists(kScreenFile) == 0) return;
    int f = pc::files::freeFile();
    pc::files::open(f, kScreenFile, pc::FileMode::Binary);
    int64_t length = pc::files::lengthOf(f);
    std::string bytes =
        length > 0 ? pc::files::getBytes(
                         f, 1, static_cast<int>(std::min<int64_t>(length, 0xFFFF + kHeaderBytes)))
                   : "";
    pc::files::close(f);
    if (bytes.size() >= kHeaderBytes) {
        uint16_t segment = wordAt(bytes, 1);
        uint16_t offset = wordAt(bytes, 3);
        size_t count = std::min<size_t>(wordAt(bytes, 5), bytes.size() - kHeaderBytes);
        // Byte by byte, so a header edited meanwhile wraps inside the megabyte as on the PC.
        for (size_t i = 0; i < count; ++i) {
            pc::poke(segment, static_cast<uint16_t>(offset + i),
                     static_cast<uint8_t>(bytes[kHeaderBytes + i]));
        }
    }
    pc::dos::remove(kScreenFile);
}

void readDayAndMinute(int32_t& day, int32_t& minute) {
    // Read the date on both sides of the time, so the pair never straddles midnight.
    for (;;) {
        pc::dos::DateTime before = pc::dos::now();
        double seconds = pc::timer();
        pc::dos::DateTime after = pc::dos::now();
        if (before.day != after.day || before.month != after.month || before.year != after.year)
            continue;
        day = static_cast<int32_t>(pc::daysSince1970(after.year, after.month, after.day));
        minute = static_cast<int32_t>(std::floor(seconds / 60.0));
        return;
    }
}

float minutesLeftNow() {
    DoorState& d = door();
    int32_t today = 0, minute = 0;
    readDayAndMinute(today, minute);
    if (d.callDay == 0) {
        // The caller's clock has just been started from the current minute. When that reading
        // was the day's last minute and this one is already the next day's first, the call
        // belongs to the day before.
        float entryMinute = d.logoffMinute - d.minutesAtEntry - d.timeAdjustment;
        d.callDay = (entryMinute == 1439 && minute == 0) ? today - 1 : today;
    }
    int32_t days = today > d.callDay ? today - d.callDay : 0;
    double elapsed = minute + 1440.0 * days;
    double left = std::floor(d.logoffMinute) - elapsed;
    return left > 0 ? static_cast<float>(left) : 0.0f;
}

}  // namespace lk
