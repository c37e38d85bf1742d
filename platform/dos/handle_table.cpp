#include "platform/dos/handle_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "platform/dos/sharing.h"

namespace pc {

OpenFile::~OpenFile() {
    if (fd >= 0 && !(group && group->lockFd == fd)) ::close(fd);
}

HandleTable::HandleTable() {
    handles_.resize(kFirstFileHandle);
    for (uint16_t h = 0; h < kFirstFileHandle; ++h) {
        handles_[h] = std::make_unique<OpenFile>();
        handles_[h]->device = true;
        handles_[h]->canRead = handles_[h]->canWrite = true;
    }
}

HandleTable::~HandleTable() = default;

void HandleTable::close(uint16_t handle) {
    OpenFile* f = handles_[handle].get();
    if (f->ahead && !spareBlock_) spareBlock_ = std::move(f->ahead);  // taken by the next
    // A compatibility group goes with its last handle.
    if (spareRecords_.size() >= 4) {
        handles_[handle].reset();
        return;
    }
    // Closed as the record's destructor closes it, and made anew in its place.
    std::string path = std::move(f->hostPath);
    f->~OpenFile();
    new (f) OpenFile();
    f->hostPath = std::move(path);
    spareRecords_.push_back(std::move(handles_[handle]));
}

int HandleTable::openCount() const {
    int n = 0;
    for (size_t h = kFirstFileHandle; h < handles_.size(); ++h)
        if (handles_[h]) ++n;
    return n;
}

bool HandleTable::ownHandleOn(const struct stat& st) {
    for (const std::unique_ptr<OpenFile>& f : handles_) {
        if (!f || f->device || f->fd < 0) continue;
        if (!f->identified) {
            struct stat own {};
            if (::fstat(f->fd, &own) != 0) return true;  // cannot tell: as if it were the file
            f->dev = own.st_dev;
            f->ino = own.st_ino;
            f->identified = true;
        }
        if (f->dev == st.st_dev && f->ino == st.st_ino) return true;
    }
    return false;
}

}  // namespace pc
