// Reading display files: text lines up to the first Ctrl-Z or the SAUCE record.
#include "output/displayfile.h"

#include <algorithm>
#include <string_view>

#include "platform/runtime/basic_file.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"

namespace lk {
namespace {

constexpr size_t kSauceSize = 128;
constexpr size_t kCommentLineSize = 64;
constexpr char kCtrlZ = 0x1A;
constexpr uint16_t kBlock = 4096;

// Where a SAUCE record (and the comment block in front of it) starts in a file of that length,
// given its last bytes; the length itself when there is none.
size_t sauceStart(std::string_view tail, size_t length) {
    if (length < kSauceSize || tail.size() < kSauceSize) return length;
    std::string_view record = tail.substr(tail.size() - kSauceSize);
    if (record.substr(0, 7) != "SAUCE00") return length;
    size_t start = length - kSauceSize;
    const size_t comments = static_cast<uint8_t>(record[104]);
    const size_t block = 5 + comments * kCommentLineSize;
    if (comments > 0 && start >= block && tail.size() >= kSauceSize + block &&
        tail.substr(tail.size() - kSauceSize - block, 5) == "COMNT") {
        start -= block;
    }
    return start;
}

}  // namespace

DisplayFile::DisplayFile(const std::string& name, bool shared) : name_(name) {
    const uint8_t mode = pc::dos::kReadOnly | (shared ? pc::dos::kDenyNone : pc::dos::kShareCompat);
    if (uint16_t e = pc::dos::open(name, mode, handle_); e != 0)
        throw pc::FileError(pc::files::openErrorMessage(e, name), name);
    uint32_t length = 0;
    pc::dos::seek(handle_, 0, 2, length);
    // The SAUCE record and its comments sit in the last bytes of the file.
    const uint32_t tailSize = std::min<uint32_t>(length, kSauceSize + 5 + 255 * kCommentLineSize);
    std::string tail(tailSize, '\0');
    uint32_t at = 0;
    pc::dos::seek(handle_, static_cast<int32_t>(length - tailSize), 0, at);
    uint16_t got = 0;
    pc::dos::read(handle_, tail.data(), static_cast<uint16_t>(tailSize), got);
    tail.resize(got);
    remaining_ = static_cast<uint32_t>(sauceStart(tail, length));
    pc::dos::seek(handle_, 0, 0, at);
}

DisplayFile::~DisplayFile() {
    try {
        pc::dos::close(handle_);  // a file only read: nothing of it is lost if the close fails
    } catch (...) {  // a DOS call may end the process (a signal taken up): never from here
    }
}

bool DisplayFile::fill() {
    if (ended_ || remaining_ == 0) return false;
    const uint16_t want = static_cast<uint16_t>(std::min<uint32_t>(remaining_, kBlock));
    std::string block(want, '\0');
    uint16_t got = 0;
    if (uint16_t e = pc::dos::read(handle_, block.data(), want, got); e != 0)
        throw pc::FileError(pc::files::openErrorMessage(e, name_), name_);
    if (got == 0) {
        remaining_ = 0;
        return false;
    }
    block.resize(got);
    remaining_ -= got;
    if (size_t z = block.find(kCtrlZ); z != std::string::npos) {
        block.resize(z);
        ended_ = true;
    }
    buffer_.erase(0, pos_);
    pos_ = 0;
    buffer_ += block;
    return !block.empty();
}

bool DisplayFile::atEnd() {
    while (pos_ >= buffer_.size()) {
        if (!fill()) return pos_ >= buffer_.size();
    }
    return false;
}

std::string_view DisplayFile::nextLine() {
    size_t from = pos_;
    size_t lf;
    while ((lf = buffer_.find('\n', from)) == std::string::npos) {
        const size_t searched = buffer_.size() - pos_;
        if (!fill()) break;
        from = pos_ + searched;  // fill() may have moved the unread text to the front
    }
    const std::string_view text = buffer_;
    const size_t start = pos_;
    if (lf == std::string::npos) {
        pos_ = buffer_.size();
        return text.substr(start);
    }
    size_t end = lf;
    if (end > start && buffer_[end - 1] == '\r') --end;
    pos_ = lf + 1;
    return text.substr(start, end - start);
}

}  // namespace lk
