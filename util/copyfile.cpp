#include "util/copyfile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/pc.h"
#include "util/doserror.h"
#include "util/replacefile.h"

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

}  // namespace lk
