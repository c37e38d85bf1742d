#pragma once
// What the pieces of Dos share among themselves: the records behind handles, searches and
// directory indexes, and the mapping of host errors to DOS errors.
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/dos/SpellingTable.h"

namespace pc {

// Handles 0-4 are the standard devices; files get the lowest free number below this limit
// (room for all 255 file numbers of the program and a few handles of its own).
constexpr uint16_t kFirstFileHandle = 5;
constexpr uint16_t kHandleLimit = 300;

// A host path as the *at calls take it: relative to the working directory's descriptor when it
// lies beneath it, so no call walks the path from the root again; else the path as it is (with
// AT_FDCWD). `name` points into the host path it was made from.
struct AtPath {
    int dirFd;
    const char* name;
};

// openat with O_CLOEXEC and O_NOCTTY, tried again when a signal cut it short.
int openHost(AtPath path, int flags, mode_t mode = 0);

// An entry a pattern matched: its host path and what lstat told of it.
struct FoundEntry {
    std::string path;
    struct stat linkStat;
};

// Masks of the four sharing lock bytes (DosFiles.cpp).
struct SharingLocks {
    uint8_t shared = 0;     // held, alongside other opens that hold them too
    uint8_t exclusive = 0;  // held alone
    uint8_t tested = 0;     // nobody else may hold these
};

struct Dos::CompatGroup {
    // The first open's descriptor: it holds the group's locks, and stays open (with them) until
    // the group's last handle is closed.
    int lockFd = -1;
    bool canWrite = false;  // the descriptor's own access: whether it can take exclusive locks
    bool write = false;
    SharingLocks held;
    // Device and inode. A file this process has just created cannot be in any other group, so
    // its key is only read (with fstat) when a later compatibility open looks for its group.
    bool keyed = false;
    std::pair<uint64_t, uint64_t> key;
    ~CompatGroup();
};

struct Dos::OpenFile {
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

struct Dos::Search {
    std::string dir;                 // host directory searched
    std::vector<std::string> names;  // matching names, in order
    // An entry is stat'ed as Dos::at() gives its host path: `prefix` and its name relative to
    // `dirFd` (nothing relative to the working directory's descriptor when it lies there).
    int dirFd = -1;
    std::string prefix, path;  // path: the latest entry's, when there is a prefix
    uint8_t attributes = 0;
    bool label = false;  // the volume label comes first
};

// A directory's index: its names, and what tells whether it still agrees with the directory.
struct Dos::DirIndex {
    struct timespec mtime {};  // the directory's time when the index last agreed with it
    dev_t dev = 0;
    ino_t ino = 0;
    bool racy = false;  // built in the same instant the directory changed: a miss rebuilds
    // This process's own changes since the time above was read: the directory's time may move
    // up to `ownChangesUntil` (the clock read after the latest of them) without a rebuild.
    bool ownChanges = false;
    struct timespec ownChangesUntil {};
    uint64_t checkedInCall = 0;    // the int 21h call that last compared it with the directory
    struct timespec checkedAt {};  // when indexCurrent() last did (CLOCK_MONOTONIC)
    SpellingTable byLower;

    // Whether the directory as `st` shows it is the one the index knows.
    bool agrees(const struct stat& st);
    // Valid until the index next changes.
    const std::string* find(std::string_view lowerName) const { return byLower.find(lowerName); }
    void add(const std::string& name) { byLower.add(name); }
    void erase(const std::string& name) { byLower.erase(name); }
    // Every name, in byte order, that `keep` accepts.
    template <class Keep>
    std::vector<std::string> sortedNames(Keep keep) const;
};

template <class Keep>
std::vector<std::string> Dos::DirIndex::sortedNames(Keep keep) const {
    // Sorted by their first sixteen bytes read as two numbers, the whole names compared only
    // where those are the same: a directory's names are short (a DOS name has 12 bytes at most).
    struct Kept {
        uint64_t high, low;
        const std::string* name;
    };
    std::vector<Kept> kept;
    auto take = [&](const std::string& name) {
        if (!keep(name)) return;
        unsigned char bytes[16] = {};
        std::memcpy(bytes, name.data(), std::min<size_t>(name.size(), sizeof bytes));
        uint64_t high, low;
        std::memcpy(&high, bytes, 8);
        std::memcpy(&low, bytes + 8, 8);
        if constexpr (std::endian::native == std::endian::little) {
            high = __builtin_bswap64(high);
            low = __builtin_bswap64(low);
        }
        kept.push_back({high, low, &name});
    };
    byLower.forEachName(take);
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.high != b.high) return a.high < b.high;
        return a.low != b.low ? a.low < b.low : *a.name < *b.name;
    });
    std::vector<std::string> names;
    names.reserve(kept.size());
    for (const Kept& k : kept) names.push_back(*k.name);
    return names;
}

uint16_t dosErrorFor(int hostErrno);
// DOS packed date and time of a host time, and back (local time). The last conversion each way
// is remembered: a run stamps thousands of copies with one source's time.
void packDosTime(time_t t, uint16_t& date, uint16_t& time);
time_t unpackDosTime(uint16_t date, uint16_t time);
// Splits "dir/name" (host path) into its directory and last part ("." for a name without a
// directory, "/" for one in the root). The views point into `path`.
void splitHostPath(const std::string& path, std::string& dir, std::string& name);
void splitHostPath(std::string_view path, std::string_view& dir, std::string_view& name);
// "dir/name" ("/name" in the root); the second form into a string of the caller's.
std::string joinHostPath(std::string_view dir, std::string_view name);
void joinHostPathInto(std::string& path, std::string_view dir, std::string_view name);

}  // namespace pc
