#pragma once
// DOS names to host paths. Game files copied from a DOS machine are upper case and the door asks
// for them in any case, so each part of a name is matched exactly first and then in any case,
// through an index of the directory's names by lower case. The index is rebuilt when the
// directory's modification time moves (another process changed it) and kept current by this
// process's own changes, so a directory of 100,000 files costs one stat per lookup.
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/just_now.h"
#include "platform/dos/spelling_table.h"

namespace pc {

// A host path as the *at calls take it: relative to the working directory's descriptor when it
// lies beneath it, so no call walks the path from the root again; else the path as it is (with
// AT_FDCWD). `name` points into the host path it was made from.
struct AtPath {
    int dirFd;
    const char* name;
};

// A directory's index: its names, and what tells whether it still agrees with the directory.
struct DirIndex {
    struct timespec mtime {};  // the directory's time when the index last agreed with it
    dev_t dev = 0;
    ino_t ino = 0;
    bool racy = false;  // built in the same instant the directory changed: a miss rebuilds
    // This process's own changes since the time above was read: the directory's time may move
    // up to `ownChangesUntil` (the clock read after the latest of them) without a rebuild.
    bool ownChanges = false;
    struct timespec ownChangesUntil {};
    JustNow::Stamp checked;  // when it was last compared with the directory (just_now.h)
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

class NameResolver {
  public:
    // `workingDirectory`: the host directory that stands for drive C:'s current directory
    // (empty: the process's own).
    NameResolver(const std::string& workingDirectory, JustNow& justNow);
    ~NameResolver();
    NameResolver(const NameResolver&) = delete;
    NameResolver& operator=(const NameResolver&) = delete;

    // Absolute, without a trailing slash; empty for the root.
    const std::string& workingDirectory() const { return workingDirectory_; }
    bool isWorkingDirectory(std::string_view dir) const {
        return workingDirectory_.empty() ? dir == "/" : dir == workingDirectory_;
    }
    AtPath at(const std::string& hostPath) const;
    // stat and lstat of a host path through at().
    int statAt(const std::string& hostPath, struct stat& st, bool followLinks = true) const;

    // What a lookup is for.
    struct Lookup {
        // A name about to be made (a create, a rename's new name): looked up in the directory's
        // index first.
        bool likelyNew = false;
        // The lstat of an existing name is wanted too.
        bool linkStat = false;
        // A file to be read: when the name as given lies in the working directory and is a
        // file there, it is opened as it is looked up.
        bool openToRead = false;
    };
    struct Resolved {
        uint16_t error = 0;   // 0 or a DOS error (3, 2)
        bool exists = false;  // the last part was found
        struct stat st {};    // an existing name's stat
        struct stat linkSt;   // its lstat, with Lookup::linkStat (else unset)
        // With Lookup::openToRead: a descriptor open for reading on the file found (its stat in
        // `st` and `linkSt` is the descriptor's), else -1.
        int readFd = -1;
    };
    // Resolves a DOS name to a host path in `hostPath` (the caller's string, for its room): drive
    // prefix dropped, backslashes as separators, each part matched exactly first and then in any
    // case. A name that is not there keeps its last part as given.
    Resolved resolve(std::string_view dosName, std::string& hostPath, Lookup lookup);
    Resolved resolve(std::string_view dosName, std::string& hostPath) {
        return resolve(dosName, hostPath, Lookup{});
    }
    // The file a host path finally stands for (60h): links in its last part followed (none when
    // `noLinkThere`), its directory made canonical. 0 or a DOS error.
    uint16_t followLinks(const std::string& path, std::string& target,
                         bool noLinkThere = false) const;
    // Whether the current index of the path's directory has the name in no spelling.
    bool indexKnowsNone(const std::string& hostPath);

    // The index of a directory, read anew when it no longer agrees with it.
    DirIndex& indexFor(const std::string& dir, bool forceRebuild = false);

    // A change this process makes to a directory keeps its index current: taken before the
    // change, applied after it. `dir` points into the host path changed, which outlives the
    // change.
    struct DirChange {
        std::string_view dir;
        std::string name;
        bool fresh = false;  // the index knew the directory as it was just before the change
    };
    DirChange beforeChange(const std::string& hostPath);
    void afterChange(const DirChange& change, bool added);

  private:
    // The index kept for a directory, or null. The last one found is found again without
    // hashing its path (nearly every lookup is of the working directory).
    struct KeptIndex {
        const std::string* dir = nullptr;  // the map's key
        DirIndex* index = nullptr;
    };
    KeptIndex keptIndex(std::string_view dir);
    void dropKeptIndexes();
    // Whether an index still tells the directory as it is (stats the directory unless this very
    // call already did).
    bool indexCurrent(DirIndex& index, const std::string& dir);
    const std::string* findInDirectory(const std::string& dir, const std::string& name);

    // The steps of resolve(), built into it where they are defined (always_inline): it runs for
    // every name a call gives, and its cost stays that of one function.
    struct Given {
        std::string_view name;  // blanks, a drive and a last part's trailing dots dropped
        size_t lastPart = 0;    // where its last part begins
        uint16_t error = 0;
    };
    Given given(std::string_view dosName);
    size_t lastPartOf(std::string_view name, bool& invalid);
    bool dropWorkingDirectory(std::string_view& name, size_t lastPart) const;
    enum class AsGiven { Answered, NotThere };
    AsGiven lookAsGiven(const std::string& name, bool absolute, const std::string& direct,
                        Lookup lookup, Resolved& r);
    void walkParts(const std::string& name, const std::string& root, std::string& hostPath,
                   Lookup lookup, Resolved& r);

    JustNow& justNow_;
    std::string workingDirectory_;
    int workingDirFd_ = -1;             // O_PATH descriptor of the working directory, -1 when none
    std::string realWorkingDirectory_;  // its canonical name (links resolved), empty if unknown
    // Bit 0 for the working directory, bit 1 for its canonical name: one that holds no
    // character a DOS name may not (-1 until resolve() first looks).
    int8_t wholeNameDirs_ = -1;
    // Looked up by a directory's part of a host path, without a copy of it.
    struct PathHash {
        using is_transparent = void;
        size_t operator()(std::string_view path) const;
    };
    std::unordered_map<std::string, std::unique_ptr<DirIndex>, PathHash, std::equal_to<>>
        dirIndexes_;
    // keptIndex()'s last answer: the map's key and its index (null when none or dropped).
    const std::string* lastIndexDir_ = nullptr;
    DirIndex* lastIndex_ = nullptr;
};

template <class Keep>
std::vector<std::string> DirIndex::sortedNames(Keep keep) const {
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

}  // namespace pc
