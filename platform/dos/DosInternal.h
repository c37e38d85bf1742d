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
    JustNow::Stamp checked;  // when it was last compared with the directory (JustNow.h)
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
