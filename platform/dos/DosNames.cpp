// DOS names to host paths. Game files copied from a DOS machine are upper case and the door asks
// for them in any case, so each part of a name is matched exactly first and then in any case,
// through an index of the directory's names by lower case. The index is rebuilt when the
// directory's modification time moves (another process changed it) and kept current by this
// process's own changes, so a directory of 100,000 files costs one stat per lookup.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos/DosCodes.h"
#include "platform/dos/DosInternal.h"

namespace pc {

using namespace pc::dos;

namespace {

constexpr size_t kIndexesKept = 64;

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// What a character is in a DOS name, by its code: most are plain, a few separate its parts,
// and some no DOS name holds.
enum CharKind : uint8_t { kPlain = 0, kSeparator = 1, kInvalid = 2 };
constexpr auto kCharKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (int c = 0; c < 0x20; ++c) kinds[c] = kInvalid;
    for (unsigned char c : {'"', '<', '>', '|', ':', '*', '?'}) kinds[c] = kInvalid;
    kinds['/'] = kinds['\\'] = kSeparator;
    return kinds;
}();

}  // namespace

AtPath Dos::at(const std::string& path) const {
    const std::string& wd = workingDirectory_;  // empty for the root
    if (workingDirFd_ < 0 || path.size() <= wd.size() + 1 || path.compare(0, wd.size(), wd) != 0 ||
        path[wd.size()] != '/')
        return {AT_FDCWD, path.c_str()};
    return {workingDirFd_, path.c_str() + wd.size() + 1};
}

int Dos::statAt(const std::string& path, struct stat& st, bool followLinks) const {
    if (workingDirFd_ >= 0 && pathIsWorkingDirectory(path)) return ::fstat(workingDirFd_, &st);
    const AtPath p = at(path);
    return ::fstatat(p.dirFd, p.name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
}

// The directory's time may have moved through this process's own changes (already in the
// index) as far as the clock read after the latest of them; a later time is another process's
// change.
bool Dos::DirIndex::agrees(const struct stat& st) {
    if (st.st_ino != ino || st.st_dev != dev) return false;
    if (!sameTime(mtime, st.st_mtim)) {
        if (!ownChanges || before(st.st_mtim, mtime) || before(ownChangesUntil, st.st_mtim))
            return false;
        mtime = st.st_mtim;
    }
    ownChanges = false;
    return true;
}

bool Dos::indexCurrent(DirIndex& index, const std::string& dir) {
    if (justNow_.thisCall(index.checked)) return true;
    // Compared in the call just before, a moment ago, and not changed by this process since
    // (a change of ours forgets the comparison): 60h names a file to be made, the 5Bh after it
    // makes its side file.
    if (justNow_.justBefore(index.checked)) return true;
    struct stat st {};
    if (statAt(dir, st) != 0 || !index.agrees(st)) return false;
    index.checked = justNow_.now();
    return true;
}

Dos::KeptIndex Dos::keptIndex(std::string_view dir) {
    if (lastIndex_ && *lastIndexDir_ == dir) return {lastIndexDir_, lastIndex_};
    auto it = dirIndexes_.find(dir);
    if (it == dirIndexes_.end()) return {};
    lastIndexDir_ = &it->first;
    lastIndex_ = it->second.get();
    return {lastIndexDir_, lastIndex_};
}

void Dos::dropKeptIndexes() {
    dirIndexes_.clear();
    lastIndexDir_ = nullptr;
    lastIndex_ = nullptr;
}

Dos::DirIndex& Dos::indexFor(const std::string& dir, bool forceRebuild) {
    DirIndex* kept = keptIndex(dir).index;
    if (kept && !forceRebuild && justNow_.thisCall(kept->checked)) return *kept;
    struct stat st {};
    const bool ok = statAt(dir, st) == 0;
    if (kept && !forceRebuild && ok && kept->agrees(st)) {
        justNow_.renew(kept->checked);
        return *kept;
    }

    if (!kept) {
        if (dirIndexes_.size() >= kIndexesKept) dropKeptIndexes();
        kept = dirIndexes_.emplace(dir, std::make_unique<DirIndex>()).first->second.get();
    }
    DirIndex& index = *kept;
    index.byLower.clear();
    index.mtime = st.st_mtim;
    index.dev = st.st_dev;
    index.ino = st.st_ino;
    index.ownChanges = false;
    if (ok)
        justNow_.renew(index.checked);
    else
        JustNow::forget(index.checked);
    if (DIR* d = ok ? ::opendir(dir.c_str()) : nullptr) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") index.add(name);
        }
        ::closedir(d);
    }
    // A change in the same instant as this reading may not have moved the time: such an index
    // reads the directory again before it answers "not there".
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    index.racy = ok && now.tv_sec - st.st_mtim.tv_sec < 2;
    return index;
}

const std::string* Dos::findInDirectory(const std::string& dir, const std::string& name) {
    const LowerName key(name);
    DirIndex* index = &indexFor(dir);
    const std::string* hit = index->find(key.view());
    if (!hit && index->racy) {
        index = &indexFor(dir, true);
        index->racy = false;  // read once more; from here on the time tells
        hit = index->find(key.view());
    }
    return hit;
}

Dos::DirChange Dos::beforeChange(const std::string& hostPath) {
    DirChange change;
    std::string_view name;
    splitHostPath(hostPath, change.dir, name);
    change.name = name;
    const KeptIndex kept = keptIndex(change.dir);
    change.fresh = kept.index && indexCurrent(*kept.index, *kept.dir);
    return change;
}

void Dos::afterChange(const DirChange& change, bool added) {
    justNow_.forgetKnewNone();  // what indexKnowsNone() found may be changed now
    DirIndex* kept = keptIndex(change.dir).index;
    if (!kept) return;
    if (!change.fresh) {
        // It did not know the directory as it was: read it anew later.
        lastIndexDir_ = nullptr;
        lastIndex_ = nullptr;
        dirIndexes_.erase(dirIndexes_.find(change.dir));
        return;
    }
    DirIndex& index = *kept;
    if (added)
        index.add(change.name);
    else
        index.erase(change.name);
    // The directory's time has moved by this change, to no later than now. The next look at it
    // checks that nobody else has moved it since.
    index.ownChanges = true;
    clock_gettime(CLOCK_REALTIME, &index.ownChangesUntil);
    JustNow::forget(index.checked);
}

uint16_t Dos::resolve(std::string_view dosName, std::string& hostPath, bool& exists,
                      struct stat* found, bool likelyNew, struct stat* linkFound,
                      int* openedToRead) {
    exists = false;
    if (openedToRead) *openedToRead = -1;
    // Worked on as a view of the name given; only what is left of it is copied.
    const size_t first = dosName.find_first_not_of(' ');
    if (first == std::string_view::npos) return kFileNotFound;
    std::string_view given = dosName.substr(first, dosName.find_last_not_of(' ') - first + 1);
    if (given.size() >= 2 && given[1] == ':' &&
        ((given[0] >= 'A' && given[0] <= 'Z') || (given[0] >= 'a' && given[0] <= 'z')))
        given.remove_prefix(2);
    // One look at each character: where the last part begins, and whether any is one no DOS
    // name holds. A name that begins with the working directory's host name as it is spelt
    // (60h's answer, say) is looked at past it: that part holds no such character.
    if (wholeNameDirs_ < 0) {
        wholeNameDirs_ = 0;
        for (int k = 0; k < 2; ++k) {
            const std::string& wd = k == 0 ? workingDirectory_ : realWorkingDirectory_;
            if (!wd.empty() && std::none_of(wd.begin(), wd.end(), [](char c) {
                    return kCharKinds[static_cast<unsigned char>(c)] == kInvalid;
                }))
                wholeNameDirs_ |= static_cast<int8_t>(1 << k);
        }
    }
    size_t lastPart = 0;
    for (int k = 0; k < 2 && lastPart == 0; ++k) {
        const std::string& wd = k == 0 ? workingDirectory_ : realWorkingDirectory_;
        if ((wholeNameDirs_ >> k & 1) && given.size() > wd.size() + 1 && given[wd.size()] == '/' &&
            given.compare(0, wd.size(), wd) == 0)
            lastPart = wd.size() + 1;
    }
    bool invalid = false;
    for (size_t i = lastPart; i < given.size(); ++i)
        if (const uint8_t kind = kCharKinds[static_cast<unsigned char>(given[i])]) {
            if (kind == kSeparator)
                lastPart = i + 1;
            else
                invalid = true;
        }
    // "FOO." is FOO: a name with an empty extension.
    if (given.find_first_not_of('.', lastPart) != std::string_view::npos)
        while (!given.empty() && given.back() == '.') given.remove_suffix(1);
    if (given.empty()) return kFileNotFound;
    if (invalid) return kPathNotFound;

    bool absolute = kCharKinds[static_cast<unsigned char>(given[0])] == kSeparator;
    // A name in the working directory given whole (a canonical name from 60h, say) is looked up
    // as the name in it, not part by part from the root.
    if (absolute)
        for (const std::string* wd : {&workingDirectory_, &realWorkingDirectory_})
            if (!wd->empty() && given.size() > wd->size() + 1 && lastPart == wd->size() + 1 &&
                (given.compare(0, wd->size(), *wd) == 0 ||
                 std::equal(wd->begin(), wd->end(), given.begin(),
                            [](char w, char g) { return w == (g == '\\' ? '/' : g); }))) {
                given.remove_prefix(wd->size() + 1);
                absolute = false;
                break;
            }
    std::string name(given);
    std::replace(name.begin(), name.end(), '\\', '/');
    static const std::string kRoot("/");
    const std::string& root = absolute ? kRoot : workingDirectory_;

    // The name as given: one call when it is there. Made in the caller's string, which is only
    // read on success.
    std::string& direct = hostPath;
    if (absolute)
        direct = name;
    else
        joinHostPathInto(direct, root.empty() ? std::string_view("/") : std::string_view(root),
                         name);
    // A name about to be made is mostly not there in any spelling: when the directory's index is
    // current and knows none, no stat looks for it (the create's O_EXCL has the last word).
    if (likelyNew && !absolute && name.find('/') == std::string::npos &&
        name.find_first_not_of('.') != std::string::npos && indexKnowsNone(direct))
        return 0;
    struct stat st {};
    bool directMissing = false;
    // A file to be read, in the working directory: opened first and its descriptor stat'ed, one
    // lookup of the name fewer than a stat and an open. Not through a link (which is looked at
    // first, as are names elsewhere, such as the host's devices): a FIFO or device node there is
    // opened without waiting and closed again, and the stat below tells what it is.
    if (const AtPath p = at(direct); openedToRead && p.dirFd != AT_FDCWD) {
        const int fd = openHost(p, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            exists = true;
            if (found) *found = st;
            if (linkFound) *linkFound = st;  // no link: its lstat is its stat
            *openedToRead = fd;
            return 0;
        }
        directMissing = fd < 0 && errno == ENOENT;
        if (fd >= 0) ::close(fd);
    }
    // With `linkFound` asked for, an lstat first: for anything but a link it is the stat too.
    if (directMissing) {
        // not there as given: looked for in other spellings below
    } else if (linkFound ? (justNow_.foundJustNow(direct, *linkFound) ||
                            statAt(direct, *linkFound, false) == 0) &&
                               (S_ISLNK(linkFound->st_mode) ? statAt(direct, st) == 0
                                                            : (st = *linkFound, true))
                         : statAt(direct, st) == 0) {
        exists = true;
        if (found) *found = st;
        return 0;
    }

    std::vector<std::string> parts;
    for (size_t i = 0; i <= name.size();) {
        size_t slash = name.find('/', i);
        if (slash == std::string::npos) slash = name.size();
        std::string part = name.substr(i, slash - i);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (!part.empty()) parts.push_back(std::move(part));
        i = slash + 1;
    }
    std::string dir = root.empty() ? "/" : root;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const std::string& part = parts[i];
        std::string candidate = joinHostPath(dir, part);
        // A name of one part was just found missing as given.
        bool found = !(parts.size() == 1 && part == name) && statAt(candidate, st) == 0;
        if (!found && part != "." && part != "..") {
            if (const std::string* actual = findInDirectory(dir, part)) {
                candidate = joinHostPath(dir, *actual);
                found = statAt(candidate, st) == 0;
            }
        }
        if (!found) {
            if (!last) return kPathNotFound;
            hostPath = candidate;
            return 0;
        }
        if (!last && !S_ISDIR(st.st_mode)) return kPathNotFound;
        dir = candidate;
    }
    hostPath = dir;
    exists = true;
    if (found) *found = st;
    if (linkFound && statAt(dir, *linkFound, false) != 0) *linkFound = st;
    return 0;
}

bool Dos::indexKnowsNone(const std::string& hostPath) {
    // Asked twice in one call (60h resolves the name, then looks for links): answered once.
    if (justNow_.knewNoneThisCall(hostPath)) return true;
    std::string_view dir, name;
    splitHostPath(hostPath, dir, name);
    const KeptIndex kept = keptIndex(dir);
    const bool none = kept.index && !kept.index->racy && indexCurrent(*kept.index, *kept.dir) &&
                      !kept.index->find(LowerName(name).view());
    if (none) {
        justNow_.knewNone(hostPath);
    }
    return none;
}

// The file a host path finally stands for: each symbolic link in the last part followed (a link
// whose target does not exist yet stands for that target), the directory made absolute with its
// own links resolved. 0 or a DOS error.
uint16_t Dos::followLinks(const std::string& start, std::string& target, bool noLinkThere) const {
    const std::string* path = &start;
    std::string followed;  // where the links led
    for (int hops = 0; !noLinkThere; ++hops) {
        if (hops > 40) return kPathNotFound;  // a loop of links, as the host counts them
        struct stat st {};
        if (statAt(*path, st, false) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path->c_str(), link.data(), link.size());
        if (n < 0) return dosErrorFor(errno);
        link.resize(static_cast<size_t>(n));
        std::string dir, name;
        splitHostPath(*path, dir, name);
        followed = link[0] == '/' ? link : joinHostPath(dir, link);
        path = &followed;
    }
    std::string_view dir, name;
    splitHostPath(*path, dir, name);
    if (pathIsWorkingDirectory(dir) && !realWorkingDirectory_.empty()) {
        // Resolved once, when the machine started.
        if (name.empty())
            target = realWorkingDirectory_;
        else
            joinHostPathInto(target, realWorkingDirectory_, name);
        return 0;
    }
    char* real = ::realpath(dir.empty() ? "/" : std::string(dir).c_str(), nullptr);
    if (!real) return errno == ENOENT ? kPathNotFound : dosErrorFor(errno);
    const std::string realDir = real;
    std::free(real);
    target = name.empty() ? realDir : joinHostPath(realDir, name);
    return 0;
}

// 60h: DS:SI the name, ES:DI a buffer of 256 bytes for the canonical name.
void Dos::trueName(Regs& r) {
    // The host path and the canonical name in strings kept from call to call: nothing this
    // call does runs another DOS call meanwhile.
    std::string& path = trueNamePath_;
    std::string& target = trueNameTarget_;
    std::string wrapped;
    bool exists = false;
    // Mostly asked for a file about to be replaced or made: the index answers first.
    uint16_t err = resolve(nameAt(r.ds, r.si, wrapped), path, exists, nullptr, true);
    if (!err) err = followLinks(path, target, !exists && indexKnowsNone(path));
    if (!err && target.size() > 255) err = kPathNotFound;
    if (err) return lastError_ = err, r.fail(err);
    writeAsciiz(r.es, r.di, target);
    r.succeed();
}

}  // namespace pc
