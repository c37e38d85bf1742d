#pragma once
// The DOS handles of the process and the records behind them. Handles 0-4 are the standard
// devices; a file gets the lowest free number from 5. A closed file's record is made anew in
// place for the next open (its host path's room kept) and its read-ahead block kept for the
// next steady handle: a copy opens and closes two files.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

struct stat;

namespace pc {

struct CompatGroup;

// Handles 0-4 are the standard devices; files get the lowest free number below this limit
// (room for all 255 file numbers of the program and a few handles of its own).
constexpr uint16_t kFirstFileHandle = 5;
constexpr uint16_t kHandleLimit = 300;

struct OpenFile {
    int fd = -1;
    bool device = false;   // a standard device handle: reads give nothing, writes go nowhere
    bool regular = false;  // a short read of a regular file is its end
    std::string hostPath;
    bool canRead = false, canWrite = false;
    std::shared_ptr<CompatGroup> group;  // when set, fd is the group's and closes with it
    bool locksAlone = false;             // its own locks admit no other open beside it
    bool timePending = false;            // 57h 01h: the time the file keeps
    bool changedSinceStamp = false;      // written after 57h 01h: stamped again at close
    uint16_t date = 0, time = 0;
    time_t stamp = 0;
    // A handle that only reads a regular file while every writer is kept out (it denies
    // writing): the file stays as it was at open, so 57h gives the time seen then and reads
    // are served from a block read ahead.
    bool steady = false;
    time_t mtimeAtOpen = 0;
    std::unique_ptr<uint8_t[]> ahead;  // read ahead, aheadLength bytes (never cleared first)
    size_t aheadLength = 0;
    size_t aheadAt = 0;            // ahead[aheadAt] is the next byte the handle reads
    bool aheadReachedEnd = false;  // the block ahead came short: the file ends with it
    // Device and inode, once known (from the stat at open, or a later fstat): a delete or rename
    // asks them whether this process has the file open.
    bool identified = false;
    dev_t dev = 0;
    ino_t ino = 0;
    ~OpenFile();
};

class HandleTable {
  public:
    HandleTable();
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    OpenFile* fileFor(uint16_t handle) {
        return handle < handles_.size() ? handles_[handle].get() : nullptr;
    }
    // The lowest free file handle, 0 when every one is taken.
    uint16_t freeHandle() const {
        for (uint16_t h = kFirstFileHandle; h < kHandleLimit; ++h)
            if (h >= handles_.size() || !handles_[h]) return h;
        return 0;
    }
    // A record for a new open.
    std::unique_ptr<OpenFile> newRecord() {
        if (spareRecords_.empty()) return std::make_unique<OpenFile>();
        std::unique_ptr<OpenFile> file = std::move(spareRecords_.back());
        spareRecords_.pop_back();
        file->hostPath.clear();
        return file;
    }
    // Puts the record under the handle, taking it from `file`.
    void install(uint16_t handle, std::unique_ptr<OpenFile>& file) {
        if (handle >= handles_.size()) handles_.resize(handle + 1);
        handles_[handle] = std::move(file);
    }
    // Closes a file's handle: its descriptor goes with its record (a compatibility group's with
    // the group's last handle).
    void close(uint16_t handle);
    // A closed handle's read-ahead block, or null.
    std::unique_ptr<uint8_t[]> takeSpareBlock() { return std::move(spareBlock_); }
    int openCount() const;
    // Whether one of the handles is open on the file `st` describes.
    bool ownHandleOn(const struct stat& st);
    // Every handle closed, the standard devices' too (the end of the process).
    void clear() { handles_.clear(); }

  private:
    std::vector<std::unique_ptr<OpenFile>> handles_;  // index = DOS handle
    std::vector<std::unique_ptr<OpenFile>> spareRecords_;
    std::unique_ptr<uint8_t[]> spareBlock_;
};

}  // namespace pc
