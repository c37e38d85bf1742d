#include "door/hostmessages.h"

#include <cmath>

#include "comm/serial.h"
#include "door/doorstate.h"
#include "door/startup.h"
#include "output/localwindow.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/caller_line.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/pc.h"
#include "platform/runtime/shown_text.h"
#include "platform/runtime/sysop_log.h"

namespace lk {

namespace {

// Turns of the hold's wait at most, whatever the clock says: a wait never outlives its turns
// (each one sleeps until the next tick or the line's input, so a real hold ends on its time).
constexpr int kHoldTurns = 5000;
// The text goes out this long at most after the hold when a key ended it early.
constexpr double kFlushSeconds = 2;

// One line, every control byte shown as text (no line end of the text's own), after a line end:
// the host's or the door's last output may have left the cursor anywhere on its row.
std::string textForCaller(std::string_view text) {
    return "\r\n" + pc::shownText(text) + "\r\n";
}

// The driver's rate code for a speed (in hundreds, negated, above 32767).
int16_t rateCodeFor(int32_t speed) {
    if (speed > 32767) return static_cast<int16_t>(-(speed / 100));
    return static_cast<int16_t>(speed);
}

int32_t speedForRefusal() {
    const DoorState& d = door();
    for (int32_t speed : {d.lockedSpeed, d.portSpeed})
        if (speed > 1 && speed <= 3'276'800) return speed;
    return 38400;  // no drop file read yet: a host line takes any speed
}

bool carrierUp(int16_t port) {
    ModemBits bits;
    return comModemBits(port, bits) == 0 && bits.dcd != 0;
}

double secondsSince(double start) {
    double now = pc::timer();
    if (now < start) now += 86400;
    return now - start;
}

// The port the reader opened for the call (0 while none is), on the machine it was opened on.
int openPort = 0;  // the caller's port the door has open, 0 when none

bool utf8Caller() {
    return door().utf8Caller || parseCommandTail(pc::commandTail()).utf8;
}

}  // namespace

bool doorRun() {
    const CommandLine line = parseCommandTail(pc::commandTail());
    return !line.configName.empty() && line.configName != "LOCAL" &&
           !line.bbsType.starts_with("LOCAL");
}

int callerPort() {
    const float port = door().commPort;
    return port >= 1 && port <= 16 ? static_cast<int>(std::lround(port)) : 1;
}

bool stderrIsCallersLine() {
    return doorRun() && pc::comLineSharesDevice(callerPort(), 2);
}

void noteForSysop(std::string_view text) {
    const std::string line = pc::shownText(text);
    pc::sysopLog(pc::LogLevel::Warning, line);
    if (!stderrIsCallersLine()) pc::stderrLine(line);
}

void reportRefusal(std::string_view sysopText, std::string_view callerText) {
    const std::string line = pc::shownText(sysopText);
    pc::sysopLog(pc::LogLevel::Error, "refused: " + line);
    if (!stderrIsCallersLine()) pc::stderrLine(line);
    showToCaller(callerText);
}

void refuseRun(std::string_view sysopText, std::string_view callerText) {
    if (door().activeWindow != 0) {
        SetLocalColor(12, 0);
        LocalWrite("", 1);
        LocalWrite(pc::shownText(sysopText), 1);
    }
    reportRefusal(sysopText, callerText);
    pc::files::closeAll();
    pc::exitProcess(1);
}

void showToCaller(std::string_view text) {
    if (!doorRun()) return;
    const int16_t port = static_cast<int16_t>(callerPort());
    int16_t waiting = 0;
    const bool wasOpen = openPort != 0 && openPort == port;
    if (!wasOpen) {
        // A port the door has not opened is opened only where the host handed the caller over:
        // a serial device may have a modem waiting for another node's call.
        if (!pc::comLineHandedOver(port)) return;
        if (utf8Caller()) pc::askComLineOption(port, "utf8");
        // No UART there, or a line that cannot be opened: no caller to tell.
        if (comOpen(port, rateCodeFor(speedForRefusal()), 0, 1, 8) != 0) return;
    }
    // What the caller typed before does not end the hold.
    std::string typed;
    for (comRxCount(port, waiting); waiting > 0; comRxCount(port, waiting))
        comReceive(port, waiting, typed);
    if (comSend(port, textForCaller(text)) == 0) {
        const double start = pc::timer();
        for (int turn = 0; turn < kHoldTurns && carrierUp(port); ++turn) {
            comRxCount(port, waiting);
            if (waiting > 0 || secondsSince(start) >= kRefusalHoldSeconds) break;
            pc::idle();
        }
        const double flushStart = pc::timer();
        for (int turn = 0; turn < kHoldTurns && carrierUp(port); ++turn) {
            int16_t empty = 0;
            comTxEmpty(port, empty);
            if (empty != 0 || secondsSince(flushStart) >= kFlushSeconds) break;
            pc::idle();
        }
    }
    if (!wasOpen) comClose(port);
}

void resetHostMessages() {
    openPort = 0;
}

void noteCallersPortOpen() {
    openPort = callerPort();
}

void logRunStart() {
    const DoorState& d = door();
    std::string line = "start: ";
    if (d.bbsType.starts_with("LOCAL")) {
        line += "local run (" + d.bbsType + ")";
    } else {
        line += "door run, drop file " + d.dropFilePath + " (" + d.bbsType + "), node " +
                std::to_string(std::lround(d.nodeNumber));
        if (d.portSpeed == 1)
            line += ", the call served locally";
        else
            line += ", caller on COM" + std::to_string(std::lround(d.commPort)) + " at " +
                    std::to_string(d.portSpeed);
    }
    std::string directory;
    if (pc::dos::trueName(".", directory) == 0) {
        if (directory.size() > 2 && directory.ends_with("/."))
            directory.resize(directory.size() - 2);
        line += ", in " + directory;
    }
    pc::sysopLog(pc::LogLevel::Info, pc::shownText(line));
}

void copyToHostLog(std::string_view line) {
    noteForSysop(line);
}

}  // namespace lk
