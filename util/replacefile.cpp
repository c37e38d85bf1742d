// Files replaced whole: side file beside the target, then a rename over it.
#include "util/replacefile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/basic_file.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/pc.h"
#include "util/doserror.h"

namespace lk {

namespace {

// Where the last part of a name begins (after its last '\\', '/' or ':'); what comes before is its
// directory with its separator ("NODE\" of "NODE\DOOR.SYS").
std::size_t lastPartStart(const std::string& name) {
    for (std::size_t i = name.size(); i > 0; --i)
        if (name[i - 1] == '\\' || name[i - 1] == '/' || name[i - 1] == ':') return i;
    return 0;
}

std::string lastPart(const std::string& name) {
    return name.substr(lastPartStart(name));
}

// The replacements under way on this machine: a process that ends while one is open leaves no
// side file. The exit hook holds the list, so it goes with its machine.
struct LiveReplacements {
    std::vector<ReplacementFile*> files;
};
std::weak_ptr<LiveReplacements> liveOnMachine;

std::shared_ptr<LiveReplacements> liveReplacements() {
    std::shared_ptr<LiveReplacements> live = liveOnMachine.lock();
    if (!live) {
        live = std::make_shared<LiveReplacements>();
        liveOnMachine = live;
        pc::atExit([live] {
            for (ReplacementFile* file : std::vector<ReplacementFile*>(live->files))
                file->abandon();
        });
    }
    return live;
}

void forget(ReplacementFile* file) {
    if (std::shared_ptr<LiveReplacements> live = liveOnMachine.lock())
        std::erase(live->files, file);
}

}  // namespace

std::string sideFileName(const std::string& path) {
    const std::size_t nameStart = lastPartStart(path);
    const std::size_t dot = path.find('.', nameStart);
    if (dot == std::string::npos || dot + 1 == path.size()) {
        return path.substr(0, dot) + ".$$$";
    }
    std::string side = path;
    side.back() = side.back() == '$' ? '#' : '$';
    return side;
}

ReplacementFile::ReplacementFile(const std::string& name, ReplaceOptions options)
    : options_(std::move(options)), shownTarget_(name) {
    if (uint16_t err = pc::dos::trueName(name, target_)) fail(err, name);
    const std::string sideLast =
        options_.sideName.empty() ? sideFileName(lastPart(target_)) : lastPart(options_.sideName);
    const std::size_t targetDir = lastPartStart(target_), shownDir = lastPartStart(name);
    side_.reserve(targetDir + sideLast.size());
    side_.assign(target_, 0, targetDir).append(sideLast);
    shownSide_.reserve(shownDir + sideLast.size());
    shownSide_.assign(name, 0, shownDir).append(sideLast);
    if (side_ == target_)
        throw pc::FileError("Bad file name", shownSide_);  // never the file itself

    // From here to the rename a process that ends (at the end of any DOS call, the create's
    // own included) removes the side name.
    if (options_.holdSignals) held_.emplace();
    sideMade_ = true;
    liveReplacements()->files.push_back(this);
    try {
        // Made exclusively, so a name put there meanwhile (a link, say) is never written
        // through. A side file a killed run left behind is nobody's: removed, and made anew.
        uint16_t err = pc::dos::createNew(side_, 0, handle_);
        if (err == pc::dos::kFileExists) {
            pc::dos::remove(side_);
            err = pc::dos::createNew(side_, 0, handle_);
        }
        if (err == pc::dos::kAccessDenied && options_.rewriteInPlace) {
            uint8_t attributes = 0;
            if (pc::dos::getAttributes(target_, attributes) == 0 &&
                !(attributes & pc::dos::kAttrDirectory)) {
                inPlace_ = true;
                if (uint16_t openErr = pc::dos::open(target_, pc::dos::kWriteOnly, handle_))
                    fail(openErr, name);
                err = 0;
            }
        }
        if (err) fail(err, shownSide_);
    } catch (...) {
        forget(this);
        held_.reset();
        throw;
    }
    open_ = true;
}

ReplacementFile::~ReplacementFile() {
    abandon();
    try {
        forget(this);
    } catch (...) {  // nothing a destructor could report
    }
}

void ReplacementFile::abandon() noexcept {
    try {
        if (open_) pc::dos::close(handle_);
        open_ = false;
        // Also between the close and the rename: a process ending there leaves no side file.
        if (sideMade_ && !inPlace_) pc::dos::remove(side_);
        sideMade_ = false;
    } catch (...) {  // the process is ending or another error is on its way out
    }
    held_.reset();
}

void ReplacementFile::fail(uint16_t dosError, const std::string& name) {
    abandon();
    throw pc::FileError(pc::files::openErrorMessage(dosError, name), name);
}

bool ReplacementFile::takeRoomFor(std::size_t count) {
    uint32_t at = 0, end = 0, moved = 0;
    if (uint16_t err = pc::dos::seek(handle_, 0, 1, at)) fail(err, writtenName());
    if (uint16_t err = pc::dos::seek(handle_, 0, 2, end)) fail(err, writtenName());
    const uint64_t newEnd = uint64_t(at) + count;
    const bool longer = newEnd > end;
    if (longer) {
        // A write of nothing past the end takes the room there (or fails, the file unchanged).
        uint16_t written = 0;
        if (newEnd > INT32_MAX) fail(pc::dos::kDiskFull, writtenName());
        if (uint16_t err = pc::dos::seek(handle_, int32_t(newEnd), 0, moved))
            fail(err, writtenName());
        if (uint16_t err = pc::dos::write(handle_, nullptr, 0, written)) fail(err, writtenName());
    }
    if (uint16_t err = pc::dos::seek(handle_, int32_t(at), 0, moved)) fail(err, writtenName());
    return longer;
}

void ReplacementFile::write(const std::string& bytes) {
    if (!open_) throw pc::FileError("Bad file number", writtenName());
    if (inPlace_ && !bytes.empty()) {
        if (takeRoomFor(bytes.size())) changedInPlace_ = true;  // the file's end has moved
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto chunk =
            static_cast<uint16_t>(std::min<std::size_t>(bytes.size() - done, 0xFFFF));
        uint16_t written = 0;
        if (uint16_t err = pc::dos::write(handle_, bytes.data() + done, chunk, written))
            fail(err, writtenName());
        done += written;
        if (inPlace_ && written > 0) changedInPlace_ = true;
        if (written < chunk) fail(pc::dos::kDiskFull, writtenName());
    }
}

void ReplacementFile::commit(std::optional<FileStamp> stamp) {
    if (!open_) throw pc::FileError("Bad file number", writtenName());
    if (inPlace_) {
        // The old content may have been longer: the file ends where the new one does.
        uint16_t written = 0;
        if (uint16_t err = pc::dos::write(handle_, nullptr, 0, written)) fail(err, writtenName());
        changedInPlace_ = true;
    }
    // Stamped last, so no write can move the date and time.
    if (stamp) {
        if (uint16_t err = pc::dos::setFileTime(handle_, stamp->date, stamp->time))
            fail(err, writtenName());
    }
    if (inPlace_ || options_.commitBeforeRename) {
        if (uint16_t err = pc::dos::commit(handle_)) fail(err, writtenName());
    }
    open_ = false;
    if (uint16_t err = pc::dos::close(handle_)) {
        abandon();
        throw pc::FileError(dosErrorMessage(err), writtenName());
    }
    if (inPlace_) {
        forget(this);
        held_.reset();
        return;
    }
    if (uint16_t err = pc::dos::rename(side_, target_)) {
        abandon();
        forget(this);
        throw pc::FileError(pc::files::openErrorMessage(err, target_), shownTarget_);
    }
    sideMade_ = false;
    forget(this);
    held_.reset();
}

void replaceFile(const std::string& name, const std::string& bytes, ReplaceOptions options) {
    ReplacementFile file(name, std::move(options));
    file.write(bytes);
    file.commit();
}

}  // namespace lk
