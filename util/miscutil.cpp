// The door library's utilities: the file copy, opening by mode letter, the node-busy marker,
// ANSI music, running a command from inside the door, and small clock and number helpers.
#include "util/miscutil.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "comm/serial.h"
#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "door/shutdown.h"
#include "door/startup.h"
#include "output/lineoutput.h"
#include "platform/runtime/BasicFile.h"
#include "platform/runtime/DosApi.h"
#include "platform/runtime/FileError.h"
#include "platform/runtime/NumberText.h"
#include "platform/runtime/pc.h"
#include "util/ansimusic.h"
#include "util/doserror.h"
#include "util/replacefile.h"
#include "util/timerandom.h"

namespace lk {

namespace {

constexpr size_t kCopyBlock = 2048;
constexpr size_t kNameLimit = 79;

// A file name as a zero-terminated text of at most 79 characters holds it.
std::string asDosName(const std::string& name) {
    return name.substr(0, std::min(name.find('\0'), kNameLimit));
}

// Answers every critical error "ignore".
struct IgnoreCriticalError {
    void operator()(pc::Regs& r) const { r.setAl(0); }
};

// The handler registered on this machine: a handler cannot be taken back, so each machine gets
// one, the first time a copy needs it.
pc::FarPtr ignoringHandler() {
    static pc::FarPtr registered{};
    const pc::InterruptHandler* h = pc::handlerAt(registered);
    if (h == nullptr || h->target<IgnoreCriticalError>() == nullptr)
        registered = pc::registerHandler("CopyFile critical error", IgnoreCriticalError{});
    return registered;
}

// For the whole copy, critical errors are answered "ignore" without a console prompt; the call
// that raised one then reports its failure, which fails the copy. The previous handler is put
// back however the copy ends.
class QuietCriticalErrors {
  public:
    QuietCriticalErrors() : previous_(pc::getVector(0x24)) {
        pc::setVector(0x24, ignoringHandler());
    }
    ~QuietCriticalErrors() { pc::setVector(0x24, previous_); }
    QuietCriticalErrors(const QuietCriticalErrors&) = delete;
    QuietCriticalErrors& operator=(const QuietCriticalErrors&) = delete;

  private:
    pc::FarPtr previous_;
};

// 0, or the DOS error that stopped the copy (a short write is a full disk).
uint16_t copyBlocks(uint16_t source, uint16_t target) {
    std::array<uint8_t, kCopyBlock> block;
    for (;;) {
        uint16_t got = 0, written = 0;
        if (uint16_t err = pc::dos::read(source, block.data(), kCopyBlock, got)) return err;
        if (got == 0) return 0;
        if (uint16_t err = pc::dos::write(target, block.data(), got, written)) return err;
        if (written < got) return pc::dos::kDiskFull;
        if (got < kCopyBlock) return 0;
    }
}

}  // namespace

bool sameDosName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

int CopyFile(const std::string& sourceName, const std::string& targetName) {
    std::string why;
    return CopyFile(sourceName, targetName, why);
}

int CopyFile(const std::string& sourceName, const std::string& targetName, std::string& why) {
    QuietCriticalErrors quiet;
    why.clear();
    std::string source = asDosName(sourceName), target = asDosName(targetName);
    auto fail = [&](uint16_t err) {
        why = dosErrorMessage(err);
        return 1;
    };
    if (source.empty()) return fail(pc::dos::kFileNotFound);

    uint8_t mode = pc::dos::kReadOnly;
    if (pc::dos::version().major >= 3) mode |= pc::dos::kDenyWrite;
    uint16_t in = 0;
    if (uint16_t err = pc::dos::open(source, mode, in)) return fail(err);
    if (target.empty()) {
        pc::dos::close(in);
        return fail(pc::dos::kFileNotFound);
    }
    // Written whole under a side name beside the target, then renamed over it: a copy stopped
    // at any moment (a signal, kill -9, a full disk) leaves the old target or the new one.
    // The side name is the copy's own, the target's name and a '$': a name that copy after copy
    // takes and gives back (case1.10$ for case1.100 to case1.109) costs the directory more, about
    // a tenth of a copy's time. Never the source itself.
    ReplaceOptions options;
    if (std::string side = target + "$"; !sameDosName(side, source))
        options.sideName = std::move(side);
    int result = 0;
    try {
        ReplacementFile out(target, std::move(options));
        FileStamp stamp;
        uint16_t err = pc::dos::getFileTime(in, stamp.date, stamp.time);
        if (err == 0) err = copyBlocks(in, out.handle());
        if (err != 0) throw pc::FileError(dosErrorMessage(err), target);
        // Renamed while the source is still open: a target that is the source itself is refused.
        out.commit(stamp);
    } catch (const pc::FileError& e) {
        why = e.message();
        result = 1;
    }
    pc::dos::close(in);
    return result;
}

float OpenFileByMode(const std::string& name, const std::string& mode, float shared,
                     float recordLength) {
    DoorState& d = door();
    if (mode == "I" && fileExists(name) == 0) {
        PrintLine(d.fileNotFoundText, 1, 1, 12);
        return -1;
    }
    int number = pc::files::freeFile();
    pc::FileShare share = (shared == 1 && d.networkMode == 1) ? pc::FileShare::DenyNone
                                                              : pc::FileShare::Compatibility;
    pc::FileMode fileMode;
    if (mode == "I")
        fileMode = pc::FileMode::Input;
    else if (mode == "O")
        fileMode = pc::FileMode::Output;
    else if (mode == "A")
        fileMode = pc::FileMode::Append;
    else if (mode == "R")
        fileMode = pc::FileMode::Random;
    else if (mode == "B")
        fileMode = pc::FileMode::Binary;
    else
        return static_cast<float>(number);
    pc::files::open(number, name, fileMode, share, static_cast<int>(std::lround(recordLength)));
    return static_cast<float>(number);
}

namespace {

[[noreturn]] void nodeIsBusy() {
    DoorState& d = door();
    PrintLine("Sorry, but " + d.programTitle + " is in use by the other node.", 0, 1, 12);
    closeDoor();
}

}  // namespace

void ClaimNode() {
    DoorState& d = door();
    if (fileExists(d.busyFileName) == -1) nodeIsBusy();
    // Created exclusively: of two nodes starting at once only one gets the marker.
    uint16_t handle = 0;
    uint16_t err = pc::dos::createNew(d.busyFileName, 0, handle);
    if (err == pc::dos::kFileExists) nodeIsBusy();
    if (err != 0) throw pc::FileError(dosErrorMessage(err), d.busyFileName);
    std::string line = d.programTitle + " - Now Busy - Lantern Kit 4.0 - By Arden Quill\r\n";
    uint16_t written = 0;
    uint16_t writeErr =
        pc::dos::write(handle, line.data(), static_cast<uint16_t>(line.size()), written);
    pc::dos::close(handle);
    if (writeErr != 0 || written < line.size()) {
        pc::dos::remove(d.busyFileName);
        throw pc::FileError(writeErr ? dosErrorMessage(writeErr) : "Disk full", d.busyFileName);
    }
    d.busyFileCreated = 1;
}

void PlayAnsiMusic(const std::string& music, float enable) {
    DoorState& d = door();
    if (d.graphicsMode == 0 || music.empty() || enable == 0) return;
    d.remoteOnly = 1;
    PrintLine("\x1b[" + music + "\x0e", 0, 0, KeepColor);
    d.remoteOnly = 0;
    if (d.pageBell == -1) playOnSpeaker(parseAnsiMusic(music));
}

void RunShellCommand(const std::string& commandLine) {
    const int16_t port = pc::roundToInt16(door().commPort);
    saveScreen();
    // The command may want the port for itself (a transfer program): the door lets go of the
    // UART, its interrupt and its slot, and takes them back afterwards as they were.
    int16_t rateCode = 0, parity = 0, stopBits = 0, dataBits = 0, irq = 0;
    uint16_t base = 0;
    comGetLineSettings(port, rateCode, parity, stopBits, dataBits);
    comGetPortAddress(port, base, irq);
    comClose(port);
    comReleasePort(port);
    pc::dos::exec(pc::dos::commandInterpreter(), "/C " + commandLine);
    comSetPortAddress(port, base, irq);
    comOpen(port, rateCode, parity, stopBits, dataBits);
    restoreScreen();
}

void GetClockParts(float& hours, float& minutes, float& seconds, double& wholeSeconds) {
    // One reading of the clock, so the parts and the total agree even across midnight.
    std::string t = pc::timeText();  // hh:mm:ss
    hours = static_cast<float>(pc::numberFromText(t.substr(0, 2)));
    minutes = static_cast<float>(pc::numberFromText(t.substr(3, 2)));
    seconds = static_cast<float>(pc::numberFromText(t.substr(6, 2)));
    wholeSeconds = double(hours) * 3600 + double(minutes) * 60 + double(seconds);
}

float RandomBetween(float low, float high) {
    // The program's one generator, as the runtime keeps it: a reseed inside the tick of the
    // previous one goes on with its sequence, so calls in quick succession differ.
    static TimeSeededRandom random;
    random.reseed();
    return static_cast<float>(std::floor(random.uniform() * (high - low)) + low);
}

std::string FormatClock12(float& hour, float minute) {
    if (hour > 12) hour -= 12;
    return pc::numberText(hour) + ":" + pc::numberText(minute);
}

}  // namespace lk
