// The name resolver and its directory indexes (name_resolver.h).
#include "platform/dos/name_resolver.h"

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
#include <filesystem>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_internal.h"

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

NameResolver::NameResolver(const std::string& workingDirectory, JustNow& justNow)
    : justNow_(justNow) {
    std::error_code ec;
    std::filesystem::path wd = workingDirectory.empty()
                                   ? std::filesystem::current_path(ec)
                                   : std::filesystem::absolute(workingDirectory, ec);
    workingDirectory_ = wd.lexically_normal().string();
    while (workingDirectory_.size() > 1 && workingDirectory_.back() == '/')
        workingDirectory_.pop_back();
    if (workingDirectory_ == "/") workingDirectory_.clear();  // names join as dir + "/" + name
    workingDirFd_ = ::open(workingDirectory_.empty() ? "/" : workingDirectory_.c_str(),
                           O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (char* real =
            ::realpath(workingDirectory_.empty() ? "/" : workingDirectory_.c_str(), nullptr)) {
        realWorkingDirectory_ = real;
        std::free(real);
    }
}

NameResolver::~NameResolver() {
    if (workingDirFd_ >= 0) ::close(workingDirFd_);
}

// The few directories a program uses differ within their last characters.
size_t NameResolver::PathHash::operator()(std::string_view path) const {
    constexpr size_t kTail = 16;
    return std::hash<std::string_view>{}(
               path.substr(path.size() > kTail ? path.size() - kTail : 0)) ^
           path.size();
}

AtPath NameResolver::at(const std::string& path) const {
    const std::string& wd = workingDirectory_;  // empty for the root
    if (workingDirFd_ < 0 || path.size() <= wd.size() + 1 || path.compare(0, wd.size(), wd) != 0 ||
        path[wd.size()] != '/')
        return {AT_FDCWD, path.c_str()};
    return {workingDirFd_, path.c_str() + wd.size() + 1};
}

int NameResolver::statAt(const std::string& path, struct stat& st, bool followLinks) const {
    if (workingDirFd_ >= 0 && isWorkingDirectory(path)) return ::fstat(workingDirFd_, &st);
    const AtPath p = at(path);
    return ::fstatat(p.dirFd, p.name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
}

// The directory's time may have moved through this process's own changes (already in the
// index) as far as the clock read after the latest of them; a later time is another process's
// change.
bool DirIndex::agrees(const struct stat& st) {
    if (st.st_ino != ino || st.st_dev != dev) return false;
    if (!sameTime(mtime, st.st_mtim)) {
        if (!ownChanges || before(st.st_mtim, mtime) || before(ownChangesUntil, st.st_mtim))
            return false;
        mtime = st.st_mtim;
    }
    ownChanges = false;
    return true;
}

bool NameResolver::indexCurrent(DirIndex& index, const std::string& dir) {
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

NameResolver::KeptIndex NameResolver::keptIndex(std::string_view dir) {
    if (lastIndex_ && *lastIndexDir_ == dir) return {lastIndexDir_, lastIndex_};
    auto it = dirIndexes_.find(dir);
    if (it == dirIndexes_.end()) return {};
    lastIndexDir_ = &it->first;
    lastIndex_ = it->second.get();
    return {lastIndexDir_, lastIndex_};
}

void NameResolver::dropKeptIndexes() {
    dirIndexes_.clear();
    lastIndexDir_ = nullptr;
    lastIndex_ = nullptr;
}

DirIndex& NameResolver::indexFor(const std::string& dir, bool forceRebuild) {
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

const std::string* NameResolver::findInDirectory(const std::string& dir, const std::string& name) {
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

NameResolver::DirChange NameResolver::beforeChange(const std::string& hostPath) {
    std::string_view dir, name;
    splitHostPath(hostPath, dir, name);
    DirChange change{dir, std::string(name)};
    const KeptIndex kept = keptIndex(change.dir);
    change.fresh = kept.index && indexCurrent(*kept.index, *kept.dir);
    return change;
}

void NameResolver::afterChange(const DirChange& change, bool added) {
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

[[gnu::always_inline]] inline NameResolver::Given NameResolver::given(std::string_view dosName) {
    // Worked on as a view of the name given; only what is left of it is copied.
    Given g;
    const size_t first = dosName.find_first_not_of(' ');
    if (first == std::string_view::npos) return g.error = kFileNotFound, g;
    std::string_view name = dosName.substr(first, dosName.find_last_not_of(' ') - first + 1);
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        name.remove_prefix(2);
    bool invalid = false;
    g.lastPart = lastPartOf(name, invalid);
    // "FOO." is FOO: a name with an empty extension.
    if (name.find_first_not_of('.', g.lastPart) != std::string_view::npos)
        while (!name.empty() && name.back() == '.') name.remove_suffix(1);
    g.name = name;
    if (name.empty()) return g.error = kFileNotFound, g;
    if (invalid) return g.error = kPathNotFound, g;
    return g;
}

// One look at each character: where the last part begins, and whether any is one no DOS name
// holds. A name that begins with the working directory's host name as it is spelt (60h's
// answer, say) is looked at past it: that part holds no such character.
[[gnu::always_inline]] inline size_t NameResolver::lastPartOf(std::string_view name,
                                                              bool& invalid) {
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
        if ((wholeNameDirs_ >> k & 1) && name.size() > wd.size() + 1 && name[wd.size()] == '/' &&
            name.compare(0, wd.size(), wd) == 0)
            lastPart = wd.size() + 1;
    }
    for (size_t i = lastPart; i < name.size(); ++i)
        if (const uint8_t kind = kCharKinds[static_cast<unsigned char>(name[i])]) {
            if (kind == kSeparator)
                lastPart = i + 1;
            else
                invalid = true;
        }
    return lastPart;
}

// A name in the working directory given whole (a canonical name from 60h, say) is looked up as
// the name in it, not part by part from the root. Whether the name is absolute after that.
[[gnu::always_inline]] inline bool NameResolver::dropWorkingDirectory(std::string_view& name,
                                                                      size_t lastPart) const {
    if (kCharKinds[static_cast<unsigned char>(name[0])] != kSeparator) return false;
    for (const std::string* wd : {&workingDirectory_, &realWorkingDirectory_})
        if (!wd->empty() && name.size() > wd->size() + 1 && lastPart == wd->size() + 1 &&
            (name.compare(0, wd->size(), *wd) == 0 ||
             std::equal(wd->begin(), wd->end(), name.begin(),
                        [](char w, char g) { return w == (g == '\\' ? '/' : g); }))) {
            name.remove_prefix(wd->size() + 1);
            return false;
        }
    return true;
}

NameResolver::Resolved NameResolver::resolve(std::string_view dosName, std::string& hostPath,
                                             Lookup lookup) {
    Resolved r;
    Given g = given(dosName);
    if (g.error) {
        r.error = g.error;
        return r;
    }
    const bool absolute = dropWorkingDirectory(g.name, g.lastPart);
    std::string name(g.name);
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
    if (lookAsGiven(name, absolute, direct, lookup, r) == AsGiven::Answered) return r;
    walkParts(name, root, hostPath, lookup, r);
    return r;
}

// The name looked up as it was given: Answered when that settles it (`r` says how), NotThere
// when it is to be looked for in other spellings.
[[gnu::always_inline]] inline NameResolver::AsGiven NameResolver::lookAsGiven(
    const std::string& name, bool absolute, const std::string& direct, Lookup lookup, Resolved& r) {
    // A name about to be made is mostly not there in any spelling: when the directory's index is
    // current and knows none, no stat looks for it (the create's O_EXCL has the last word).
    if (lookup.likelyNew && !absolute && name.find('/') == std::string::npos &&
        name.find_first_not_of('.') != std::string::npos && indexKnowsNone(direct))
        return AsGiven::Answered;
    struct stat st {};
    // A file to be read, in the working directory: opened first and its descriptor stat'ed, one
    // lookup of the name fewer than a stat and an open. Not through a link (which is looked at
    // first, as are names elsewhere, such as the host's devices): a FIFO or device node there is
    // opened without waiting and closed again, and the stat below tells what it is.
    if (const AtPath p = at(direct); lookup.openToRead && p.dirFd != AT_FDCWD) {
        const int fd = openHost(p, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            r.exists = true;
            r.st = st;
            if (lookup.linkStat) r.linkSt = st;  // no link: its lstat is its stat
            r.readFd = fd;
            return AsGiven::Answered;
        }
        const bool missing = fd < 0 && errno == ENOENT;
        if (fd >= 0) ::close(fd);
        if (missing) return AsGiven::NotThere;  // looked for in other spellings
    }
    // With the lstat asked for, an lstat first: for anything but a link it is the stat too.
    const bool there =
        lookup.linkStat
            ? (justNow_.foundJustNow(direct, r.linkSt) || statAt(direct, r.linkSt, false) == 0) &&
                  (S_ISLNK(r.linkSt.st_mode) ? statAt(direct, st) == 0 : (st = r.linkSt, true))
            : statAt(direct, st) == 0;
    if (!there) return AsGiven::NotThere;
    r.exists = true;
    r.st = st;
    return AsGiven::Answered;
}

// The name part by part from `root`, each matched exactly first and then in any case.
inline void NameResolver::walkParts(const std::string& name, const std::string& root,
                                    std::string& hostPath, Lookup lookup, Resolved& r) {
    std::vector<std::string> parts;
    for (size_t i = 0; i <= name.size();) {
        size_t slash = name.find('/', i);
        if (slash == std::string::npos) slash = name.size();
        std::string part = name.substr(i, slash - i);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (!part.empty()) parts.push_back(std::move(part));
        i = slash + 1;
    }
    struct stat st {};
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
            if (!last) {
                r.error = kPathNotFound;
                return;
            }
            hostPath = candidate;
            return;
        }
        if (!last && !S_ISDIR(st.st_mode)) {
            r.error = kPathNotFound;
            return;
        }
        dir = candidate;
    }
    hostPath = dir;
    r.exists = true;
    r.st = st;
    if (lookup.linkStat && statAt(dir, r.linkSt, false) != 0) r.linkSt = st;
}

bool NameResolver::indexKnowsNone(const std::string& hostPath) {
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
uint16_t NameResolver::followLinks(const std::string& start, std::string& target,
                                   bool noLinkThere) const {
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
    if (isWorkingDirectory(dir) && !realWorkingDirectory_.empty()) {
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

}  // namespace pc
