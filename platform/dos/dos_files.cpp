// The handle services: create, open (its sharing locks taken as sharing.h keeps them), close,
// read, write, seek, delete, rename, attributes, the file's date and time, and TRUENAME.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/handle_table.h"
#include "platform/dos/sharing.h"
#include "platform/pc/machine.h"

namespace pc {

using namespace pc::dos;

int openHost(AtPath path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::openat(path.dirFd, path.name, flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool Dos::anyoneHasOpen(const std::string& hostPath, const struct stat* linkStat) {
    if (linkStat && S_ISREG(linkStat->st_mode)) {
        // The file's own name in its directory: when no other process has said it has files open
        // there, only this process's handles can have it, and the file is not opened to ask.
        std::string_view dir, name;
        splitHostPath(hostPath, dir, name);
        if (!sharing_.presence().othersMayBeIn(dir)) return handles_.ownHandleOn(*linkStat);
    }
    // Its locks tell, this process's other handles' among them.
    return sharing_.lockedByAnyone(names_.at(hostPath));
}

void Dos::announceOpen(const std::string& hostPath, bool mayBeLink) {
    std::string_view dir, name;
    splitHostPath(hostPath, dir, name);
    sharing_.presence().announce(dir);
    struct stat st {};
    if (!mayBeLink || names_.statAt(hostPath, st, false) != 0 || !S_ISLNK(st.st_mode)) return;
    // Opened through a link: the name the file keeps lies in the directory of its target.
    std::string target;
    if (names_.followLinks(hostPath, target) != 0) return;
    splitHostPath(std::string_view(target), dir, name);
    sharing_.presence().announce(dir);
}

// An open in the making: what it asks for and what its steps have found.
struct Dos::Opening {
    OpenFile& file;
    const std::string& path;
    int action;
    uint8_t attributes, share;
    bool canWrite;
    bool exists;
    struct stat& st;   // the file's, once it exists (at first the resolved name's)
    int readFd;        // opened as it was resolved, or -1
    bool statCurrent;  // st is the resolved file's, taken a moment ago
    bool truncate = false, created = false, writable = false, noLink = false;
    uint16_t actionTaken = 0;
};

// action: low nibble when the file exists (0 fail, 1 open, 2 replace), high nibble when it does
// not (0 fail, 1 create), as 6Ch takes it. actionTaken: 1 opened, 2 created, 3 replaced.
uint16_t Dos::openPath(const std::string& dosName, uint8_t mode, int action, uint8_t attributes,
                       uint16_t& handle, uint16_t& actionTaken) {
    const uint8_t access = mode & 0x07;
    const uint8_t share = (mode >> 4) & 0x07;
    if (access > 2 || share > 4) return 12;  // invalid access code
    const bool canRead = access != 1;
    const bool canWrite = access != 0;

    const uint16_t slot = handles_.freeHandle();
    if (slot == 0) return kTooManyOpenFiles;

    // Resolved into the handle's own record.
    std::unique_ptr<OpenFile> file = handles_.newRecord();
    NameResolver::Lookup lookup;
    lookup.likelyNew = (action & 0xF0) != 0 && (action & 0x0F) != 1;  // create or replace
    // A file only read is opened as it is resolved: its stat is the descriptor's.
    lookup.openToRead = action == 0x01 && !canWrite;
    NameResolver::Resolved resolved = names_.resolve(dosName, file->hostPath, lookup);
    if (resolved.error) return resolved.error;
    Opening o{*file,    file->hostPath,  action,      attributes,      share,
              canWrite, resolved.exists, resolved.st, resolved.readFd, resolved.exists};

    file->canRead = canRead;
    file->canWrite = canWrite;
    if (uint16_t err = openHostFile(o)) return err;
    actionTaken = o.actionTaken;
    if (uint16_t err = settleOpen(o)) return err;
    handles_.install(slot, file);
    handle = slot;
    return 0;
}

// Opens the file, or makes it, trying again as long as the file comes and goes meanwhile and
// as int 24h says.
[[gnu::always_inline]] inline uint16_t Dos::openHostFile(Opening& o) {
    for (int attempt = 0;; ++attempt) {
        if (attempt > 64) return kAccessDenied;
        int hostErrno = 0;
        uint16_t refusal = 0;
        Attempt outcome = Attempt::HostError;
        if (injected(hostErrno)) {
            // as if the host call had failed
            if (o.readFd >= 0) ::close(std::exchange(o.readFd, -1));
        } else {
            outcome = o.exists ? openExisting(o, refusal, hostErrno)
                               : createMissing(o, refusal, hostErrno);
        }
        if (outcome == Attempt::Done) return 0;
        if (outcome == Attempt::Refused) return refusal;
        if (outcome == Attempt::Again) continue;
        uint16_t error = 0;
        if (hostFailure(hostErrno, o.canWrite || !o.exists, error) == Outcome::Retry) continue;
        return error;
    }
}

[[gnu::always_inline]] inline Dos::Attempt Dos::openExisting(Opening& o, uint16_t& refusal,
                                                             int& hostErrno) {
    if (!o.statCurrent && names_.statAt(o.path, o.st) != 0) {
        if (errno == ENOENT) {
            o.exists = false;  // gone since it was resolved
            return Attempt::Again;
        }
        hostErrno = errno;
        return Attempt::HostError;
    }
    o.statCurrent = false;  // another attempt looks again
    if (S_ISDIR(o.st.st_mode)) return refusal = kAccessDenied, Attempt::Refused;
    // A FIFO would wait for a writer, a device such as /dev/zero never ends: a DOS program only
    // ever opens disk files.
    if (!S_ISREG(o.st.st_mode)) return refusal = kNotDiskFile, Attempt::Refused;
    if ((o.action & 0x0F) == 0) return refusal = kFileExists, Attempt::Refused;
    o.truncate = (o.action & 0x0F) == 2;
    const bool writes = o.canWrite || o.truncate;
    if (writes && !(o.st.st_mode & S_IWUSR))
        return refusal = kAccessDenied, Attempt::Refused;  // read-only
    // Read access where the host allows it, so the descriptor can hold its locks. Non-blocking,
    // so a regular file swapped for a FIFO since the stat never holds the open (a regular file
    // ignores the flag).
    o.noLink = o.readFd >= 0;  // opened as it was resolved, never through a link
    int fd = o.readFd >= 0 ? std::exchange(o.readFd, -1)
                           : openHost(names_.at(o.path), (writes ? O_RDWR : O_RDONLY) | O_NONBLOCK);
    if (fd < 0 && errno == EACCES && writes)
        fd = openHost(names_.at(o.path), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
        o.file.fd = fd;
        o.file.regular = S_ISREG(o.st.st_mode);
        o.writable = writes;
        o.actionTaken = o.truncate ? 3 : 1;
        return Attempt::Done;
    }
    if (errno == ENOENT) {
        o.exists = false;
        return Attempt::Again;
    }
    hostErrno = errno;
    return Attempt::HostError;
}

[[gnu::always_inline]] inline Dos::Attempt Dos::createMissing(Opening& o, uint16_t& refusal,
                                                              int& hostErrno) {
    if ((o.action & 0xF0) == 0) return refusal = kFileNotFound, Attempt::Refused;
    mode_t perm = (o.attributes & kAttrReadOnly) ? 0444 : 0666;
    NameResolver::DirChange change = names_.beforeChange(o.path);
    int fd = openHost(names_.at(o.path), O_RDWR | O_CREAT | O_EXCL, perm);
    if (fd >= 0) {
        names_.afterChange(change, true);
        o.file.fd = fd;
        o.file.regular = true;
        o.writable = o.created = o.noLink = true;  // O_EXCL never makes a file through a link
        o.actionTaken = 2;
        return Attempt::Done;
    }
    if (errno == EEXIST) {
        o.exists = true;  // somebody made it meanwhile: treat it as existing
        return Attempt::Again;
    }
    hostErrno = errno;
    return Attempt::HostError;
}

// The opened file made a handle's: its identity, its directory told, its sharing locks, and
// for a replace its data dropped.
[[gnu::always_inline]] inline uint16_t Dos::settleOpen(Opening& o) {
    OpenFile& file = o.file;
    if (!o.created) {
        file.identified = true;  // st is the opened file's: resolved or stat'ed just before
        file.dev = o.st.st_dev;
        file.ino = o.st.st_ino;
    }
    announceOpen(o.path, !o.noLink);

    const bool writes = o.canWrite || o.truncate;
    if (uint16_t err = sharing_.lockOpen(file, o.share, writes, o.writable, o.created)) return err;

    // The time seen by the stat at open: from here on nobody writes the file.
    file.steady = file.regular && !writes && (o.share == 1 || o.share == 2);
    file.mtimeAtOpen = o.st.st_mtime;

    if (o.truncate) {
        for (int attempt = 0;; ++attempt) {
            int hostErrno = 0;
            if (!injected(hostErrno) && ftruncate(file.fd, 0) == 0) break;
            if (!hostErrno) hostErrno = errno;
            uint16_t error = 0;
            if (hostFailure(hostErrno, true, error) == Outcome::Retry && attempt < 64) continue;
            return error;
        }
    }
    return 0;
}

void Dos::createFile(Regs& r, bool mustBeNew) {
    uint16_t handle = 0, taken = 0;
    std::string name = readAsciiz(r.ds, r.dx);
    uint16_t err = openPath(name, kReadWrite, mustBeNew ? 0x10 : 0x12, static_cast<uint8_t>(r.cx),
                            handle, taken);
    if (err) return lastError_ = err, r.fail(err);
    r.ax = handle;
    r.succeed();
}

void Dos::openFile(Regs& r) {
    uint16_t handle = 0, taken = 0;
    uint16_t err = openPath(readAsciiz(r.ds, r.dx), r.al(), 0x01, 0, handle, taken);
    if (err) return lastError_ = err, r.fail(err);
    r.ax = handle;
    r.succeed();
}

// 6Ch: BL open mode, CX attributes for a new file, DL action, DS:SI name; CX = action taken.
void Dos::extendedOpen(Regs& r) {
    if (r.al() != 0) return r.fail(kInvalidFunction);
    uint16_t handle = 0, taken = 0;
    uint16_t err =
        openPath(readAsciiz(r.ds, r.si), r.bl(), r.dl(), static_cast<uint8_t>(r.cx), handle, taken);
    if (err) return lastError_ = err, r.fail(err);
    r.ax = handle;
    r.cx = taken;
    r.succeed();
}

uint16_t Dos::releaseHandle(uint16_t handle) {
    OpenFile* f = handles_.fileFor(handle);
    if (!f) return kInvalidHandle;
    if (f->device) return 0;  // the standard devices stay
    if (f->timePending && f->changedSinceStamp) {
        // The time set by 57h is the one the file keeps, whatever was written after it.
        struct timespec times[2] = {{0, UTIME_OMIT}, {f->stamp, 0}};
        futimens(f->fd, times);
    }
    if (Sharing::keptOthersOut(*f)) {
        justNow_.closedAlone(f->hostPath);
    }
    handles_.close(handle);
    return 0;
}

void Dos::closeFile(Regs& r) {
    if (uint16_t err = releaseHandle(r.bx)) return lastError_ = err, r.fail(err);
    r.succeed();
}

// Serves a read of a steady handle from its block ahead, reading the next block when the last is
// used up. Host errors (and injected ones) are left to the plain read, which reports them.
bool Dos::fillAhead(OpenFile& f, size_t count) {
    constexpr size_t kBlock = 32 * 1024;
    if (f.aheadAt < f.aheadLength) return true;
    if (f.aheadReachedEnd || count >= kBlock || injectedTimes_ > 0) return false;
    if (!f.ahead)
        if (!(f.ahead = handles_.takeSpareBlock()))
            f.ahead = std::make_unique_for_overwrite<uint8_t[]>(kBlock);
    ssize_t n;
    do {
        n = ::read(f.fd, f.ahead.get(), kBlock);
    } while (n < 0 && errno == EINTR);
    f.aheadLength = n > 0 ? static_cast<size_t>(n) : 0;
    f.aheadAt = 0;
    if (n <= 0) return false;
    f.aheadReachedEnd = static_cast<size_t>(n) < kBlock;  // a regular file gives all it has
    return true;
}

size_t Dos::takeAhead(OpenFile& f, uint8_t* to, size_t count) {
    const size_t take = std::min(count, f.aheadLength - f.aheadAt);
    std::memcpy(to, f.ahead.get() + f.aheadAt, take);
    f.aheadAt += take;
    return take;
}

void Dos::readFile(Regs& r) {
    OpenFile* f = handles_.fileFor(r.bx);
    if (!f) return lastError_ = kInvalidHandle, r.fail(kInvalidHandle);
    if (!f->canRead) return lastError_ = kAccessDenied, r.fail(kAccessDenied);
    if (f->device || r.cx == 0) {
        r.ax = 0;
        return r.succeed();
    }
    std::vector<uint8_t>& buffer = ioBuffer_;
    buffer.resize(r.cx);
    size_t got = 0;
    if (f->steady && fillAhead(*f, r.cx)) {
        // All of it from the block ahead (the rest of the file, at least): straight into the
        // caller's memory, which is written only by a read that succeeds.
        if (Memory::linear(r.ds, r.dx) + r.cx <= 0x100000 &&
            (f->aheadLength - f->aheadAt >= r.cx || f->aheadReachedEnd)) {
            r.ax = static_cast<uint16_t>(takeAhead(*f, machine_.memory().at(r.ds, r.dx), r.cx));
            return r.succeed();
        }
        got = takeAhead(*f, buffer.data(), buffer.size());
    }
    const bool atEnd = f->steady && f->aheadReachedEnd && f->aheadAt == f->aheadLength;
    for (int attempt = 0; got < buffer.size() && !atEnd;) {
        int hostErrno = 0;
        if (!injected(hostErrno)) {
            ssize_t n = ::read(f->fd, buffer.data() + got, buffer.size() - got);
            if (n > 0) {
                got += static_cast<size_t>(n);
                if (f->regular) break;  // a regular file gives all it has: short is its end
                continue;
            }
            if (n == 0) break;
            if (errno == EINTR) continue;
            hostErrno = errno;
        }
        uint16_t error = 0;
        if (hostFailure(hostErrno, false, error) == Outcome::Retry && ++attempt < 64) continue;
        return r.fail(error);
    }
    copyToMemory(r.ds, r.dx, buffer.data(), got);
    r.ax = static_cast<uint16_t>(got);
    r.succeed();
}

void Dos::writeFile(Regs& r) {
    OpenFile* f = handles_.fileFor(r.bx);
    if (!f) return lastError_ = kInvalidHandle, r.fail(kInvalidHandle);
    if (!f->canWrite) return lastError_ = kAccessDenied, r.fail(kAccessDenied);
    if (f->device) {
        r.ax = r.cx;  // the standard devices take what they are given
        return r.succeed();
    }
    if (r.cx == 0) {
        // A write of nothing sets the file's end at the current position. Past the end, the
        // clusters are taken as DOS takes them: the room is there, or the write is "Disk full"
        // and the file stays as it was.
        f->changedSinceStamp = true;
        off_t at = lseek(f->fd, 0, SEEK_CUR);
        struct stat st {};
        if (at >= 0 && fstat(f->fd, &st) == 0 && at > st.st_size) {
            if (uint16_t error = takeRoom(f->fd, st.st_size, at))
                return lastError_ = error, r.fail(error);
        }
        for (int attempt = 0;; ++attempt) {
            int hostErrno = 0;
            if (!injected(hostErrno) && at >= 0 && ftruncate(f->fd, at) == 0) break;
            if (!hostErrno) hostErrno = errno;
            uint16_t error = 0;
            if (hostFailure(hostErrno, true, error) == Outcome::Retry && attempt < 64) continue;
            return r.fail(error);
        }
        r.ax = 0;
        return r.succeed();
    }
    f->changedSinceStamp = true;
    // Written from the caller's memory as it lies there, unless it wraps at the end of the
    // first megabyte.
    const size_t count = r.cx;
    const uint8_t* data = nullptr;
    if (Memory::linear(r.ds, r.dx) + count <= 0x100000) {
        data = machine_.memory().at(r.ds, r.dx);
    } else {
        ioBuffer_.resize(count);
        copyFromMemory(r.ds, r.dx, ioBuffer_.data(), count);
        data = ioBuffer_.data();
    }
    size_t done = 0;
    for (int attempt = 0; done < count;) {
        int hostErrno = 0;
        size_t room = count - done;
        if (diskSpaceLeft_ >= 0) room = std::min<size_t>(room, static_cast<size_t>(diskSpaceLeft_));
        if (room == 0) {
            hostErrno = ENOSPC;  // the test's disk is full
        } else if (!injected(hostErrno)) {
            ssize_t n = ::write(f->fd, data + done, room);
            if (n > 0) {
                done += static_cast<size_t>(n);
                if (diskSpaceLeft_ >= 0) diskSpaceLeft_ -= n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            hostErrno = n == 0 ? ENOSPC : errno;
        }
        // A full disk is a short count, as DOS reports it; the caller sees fewer bytes written.
        if (hostErrno == ENOSPC || hostErrno == EDQUOT || hostErrno == EFBIG) break;
        uint16_t error = 0;
        if (hostFailure(hostErrno, true, error) == Outcome::Retry && ++attempt < 64) continue;
        return r.fail(error);
    }
    r.ax = static_cast<uint16_t>(done);
    r.succeed();
    if (afterWrite_) afterWrite_();
}

uint16_t Dos::takeRoom(int fd, off_t size, off_t end) {
    const off_t more = end - size;
    if (diskSpaceLeft_ >= 0) {
        if (more > diskSpaceLeft_) return kDiskFull;  // the test's disk
        diskSpaceLeft_ -= more;
    }
    int hostErrno = 0;
    if (!injected(hostErrno)) {
        int done = fallocate(fd, 0, size, more);
        if (done != 0 && (errno == EOPNOTSUPP || errno == ENOSYS)) {
            // A file system that allocates nothing ahead: the room is taken by writing it.
            static const char zeros[4096] = {};
            done = 0;
            for (off_t at = size; at < end && done == 0;) {
                const ssize_t n = pwrite(fd, zeros, std::min<off_t>(end - at, sizeof zeros), at);
                if (n > 0)
                    at += n;
                else if (n < 0 && errno != EINTR)
                    done = -1;
                else if (n == 0)
                    done = -1, errno = ENOSPC;
            }
        }
        if (done == 0) return 0;
        hostErrno = errno;
    }
    // Whatever was taken goes back: the file ends where it did.
    while (ftruncate(fd, size) != 0 && errno == EINTR) {
    }
    if (hostErrno == ENOSPC || hostErrno == EDQUOT || hostErrno == EFBIG) return kDiskFull;
    uint16_t error = 0;
    hostFailure(hostErrno, true, error);
    return error;
}

void Dos::commitFile(Regs& r) {
    OpenFile* f = handles_.fileFor(r.bx);
    if (!f) return lastError_ = kInvalidHandle, r.fail(kInvalidHandle);
    if (f->device) return r.succeed();
    for (int attempt = 0;; ++attempt) {
        int hostErrno = 0;
        if (!injected(hostErrno) && ::fsync(f->fd) == 0) break;
        if (!hostErrno) hostErrno = errno;
        if (hostErrno == EINVAL || hostErrno == EROFS) break;  // nothing to commit there
        uint16_t error = 0;
        if (hostFailure(hostErrno, true, error) == Outcome::Retry && attempt < 64) continue;
        // The data did not reach the disk: a full disk says so as a write would.
        if (hostErrno == ENOSPC || hostErrno == EDQUOT) error = kDiskFull;
        return lastError_ = error, r.fail(error);
    }
    r.succeed();
}

void Dos::seekFile(Regs& r) {
    OpenFile* f = handles_.fileFor(r.bx);
    if (!f) return lastError_ = kInvalidHandle, r.fail(kInvalidHandle);
    if (r.al() > 2) return r.fail(kInvalidFunction);
    if (f->device) {
        r.ax = r.dx = 0;
        return r.succeed();
    }
    if (f->aheadAt < f->aheadLength) {
        // What was read ahead and not taken goes back: the position is the handle's own.
        lseek(f->fd, -static_cast<off_t>(f->aheadLength - f->aheadAt), SEEK_CUR);
    }
    f->aheadLength = f->aheadAt = 0;
    f->aheadReachedEnd = false;
    const uint32_t raw = (uint32_t(r.cx) << 16) | r.dx;
    int64_t base = 0;
    if (r.al() == 1) base = lseek(f->fd, 0, SEEK_CUR);
    if (r.al() == 2) {
        struct stat st {};
        base = fstat(f->fd, &st) == 0 ? st.st_size : 0;
    }
    // DOS keeps a 32-bit position: a move before the start wraps around, and reads there find
    // nothing.
    uint32_t position = r.al() == 0 ? raw : static_cast<uint32_t>(base + int32_t(raw));
    if (lseek(f->fd, static_cast<off_t>(position), SEEK_SET) < 0) return r.fail(dosErrorFor(errno));
    r.ax = position & 0xFFFF;
    r.dx = position >> 16;
    r.succeed();
}

void Dos::deleteFile(Regs& r) {
    std::string name = readAsciiz(r.ds, r.dx);
    uint16_t firstError = 0;
    if (name.find_first_of("*?") != std::string::npos) {
        std::vector<FoundEntry> found;
        if (uint16_t err = matchPattern(name, 0, found)) return lastError_ = err, r.fail(err);
        if (found.empty()) return lastError_ = kFileNotFound, r.fail(kFileNotFound);
        for (const FoundEntry& entry : found) {
            uint16_t err = removeHostFile(entry.path, &entry.linkStat);
            if (err && !firstError) firstError = err;
        }
    } else {
        std::string path;
        NameResolver::Lookup lookup;
        lookup.linkStat = true;
        const NameResolver::Resolved found = names_.resolve(name, path, lookup);
        if (found.error) return lastError_ = found.error, r.fail(found.error);
        if (!found.exists) return lastError_ = kFileNotFound, r.fail(kFileNotFound);
        firstError = removeHostFile(path, &found.linkSt);
    }
    if (firstError) return lastError_ = firstError, r.fail(firstError);
    r.succeed();
}

uint16_t Dos::removeHostFile(const std::string& path, const struct stat* linkStat) {
    struct stat st {};
    if (linkStat)
        st = *linkStat;
    else if (names_.statAt(path, st, false) != 0)
        return kFileNotFound;
    const bool readOnly = !(st.st_mode & S_IWUSR) && !S_ISLNK(st.st_mode);
    const bool tested = !S_ISDIR(st.st_mode) && !readOnly && !justNow_.closedAloneJustNow(path);
    const bool openElsewhere = tested && anyoneHasOpen(path, &st);
    if (S_ISDIR(st.st_mode) || readOnly) return kAccessDenied;
    if (openElsewhere) return kSharingViolation;
    NameResolver::DirChange change = names_.beforeChange(path);
    for (int attempt = 0;; ++attempt) {
        int hostErrno = 0;
        const AtPath p = names_.at(path);
        if (!injected(hostErrno) && ::unlinkat(p.dirFd, p.name, 0) == 0) break;
        if (!hostErrno) hostErrno = errno;
        uint16_t error = 0;
        if (hostFailure(hostErrno, true, error) == Outcome::Retry && attempt < 64) continue;
        return error;
    }
    names_.afterChange(change, false);
    return 0;
}

void Dos::renameFile(Regs& r) {
    // The names as they lie in memory: read before anything (int 24h) could write there.
    std::string wrappedFrom, wrappedTo;
    const std::string_view fromName = nameAt(r.ds, r.dx, wrappedFrom);
    const std::string_view toName = nameAt(r.es, r.di, wrappedTo);
    std::string from, to;
    bool fromExists = false, toExists = false;
    if (const std::string& closed = justNow_.closedAlonePath();
        fromName == closed && justNow_.closedAloneJustNow(closed)) {
        // Named as the host path of the file closed just now (a side file renamed into place):
        // it resolves to itself and was there a moment ago, so no stat looks again. Should it
        // have gone meanwhile, the rename says so as the look would have (error 2).
        from = closed;
        fromExists = true;
    } else {
        const NameResolver::Resolved found = names_.resolve(fromName, from);
        if (found.error) return lastError_ = found.error, r.fail(found.error);
        fromExists = found.exists;
    }
    if (!fromExists) return lastError_ = kFileNotFound, r.fail(kFileNotFound);
    NameResolver::Lookup newName;
    newName.likelyNew = true;
    const NameResolver::Resolved target = names_.resolve(toName, to, newName);
    if (target.error) return lastError_ = target.error, r.fail(target.error);
    toExists = target.exists;
    struct stat fromSt {
    }, toSt{};
    if (toExists && names_.statAt(from, fromSt, false) == 0 &&
        names_.statAt(to, toSt, false) == 0) {
        if (toSt.st_dev == fromSt.st_dev && toSt.st_ino == fromSt.st_ino) {
            // The same file under another case: it takes the name as given.
            std::string dir, ignored;
            splitHostPath(to, dir, ignored);
            std::string given(toName);
            for (char& c : given)
                if (c == '\\') c = '/';
            size_t slash = given.rfind('/');
            to = (dir == "/" ? "" : dir) + "/" +
                 given.substr(slash == std::string::npos ? 0 : slash + 1);
            while (!to.empty() && to.back() == ' ') to.pop_back();
        } else {
            if (S_ISDIR(toSt.st_mode) || !(toSt.st_mode & S_IWUSR))
                return lastError_ = kAccessDenied, r.fail(kAccessDenied);
            if (anyoneHasOpen(to, &toSt))
                return lastError_ = kSharingViolation, r.fail(kSharingViolation);
            // The file that takes the old one's place keeps its owner, group and access for the
            // other programs that use it (a BBS's drop file shared by group, a run as root
            // rewriting the BBS user's file), as far as this process may set them. The owner
            // first: a change of owner clears the set-id bits the mode then puts back.
            if (S_ISREG(toSt.st_mode) && S_ISREG(fromSt.st_mode)) {
                const AtPath p = names_.at(from);
                const bool ownerDiffers =
                    toSt.st_uid != fromSt.st_uid || toSt.st_gid != fromSt.st_gid;
                if (ownerDiffers &&
                    ::fchownat(p.dirFd, p.name, toSt.st_uid, toSt.st_gid, AT_SYMLINK_NOFOLLOW) !=
                        0 &&
                    ::fchownat(p.dirFd, p.name, uid_t(-1), toSt.st_gid, AT_SYMLINK_NOFOLLOW) != 0) {
                    // Neither may be set by this process: the new file stays its own.
                }
                if ((toSt.st_mode & 07777) != (fromSt.st_mode & 07777) &&
                    ::fchmodat(p.dirFd, p.name, toSt.st_mode & 07777, 0) != 0) {
                    // The mode stays as the side file was made.
                }
            }
        }
    }
    if (!justNow_.closedAloneJustNow(from) && anyoneHasOpen(from, toExists ? &fromSt : nullptr))
        return lastError_ = kSharingViolation, r.fail(kSharingViolation);
    NameResolver::DirChange fromChange = names_.beforeChange(from),
                            toChange = names_.beforeChange(to);
    for (int attempt = 0;; ++attempt) {
        int hostErrno = 0;
        const AtPath f = names_.at(from), t = names_.at(to);
        if (!injected(hostErrno) && ::renameat(f.dirFd, f.name, t.dirFd, t.name) == 0) break;
        if (!hostErrno) hostErrno = errno;
        uint16_t error = 0;
        if (hostFailure(hostErrno, true, error) == Outcome::Retry && attempt < 64) continue;
        return lastError_ = error, r.fail(error);
    }
    names_.afterChange(fromChange, false);
    names_.afterChange(toChange, true);
    r.succeed();
}

void Dos::fileAttributes(Regs& r) {
    std::string path;
    const NameResolver::Resolved found = resolveAfresh(readAsciiz(r.ds, r.dx), path);
    if (found.error) return lastError_ = found.error, r.fail(found.error);
    struct stat st {};
    if (!found.exists || names_.statAt(path, st) != 0)
        return lastError_ = kFileNotFound, r.fail(kFileNotFound);
    if (r.al() == 0) {
        r.cx = attributesOf(path, st);
        return r.succeed();
    }
    if (r.al() != 1) return r.fail(kInvalidFunction);
    if (S_ISDIR(st.st_mode)) return r.fail(kAccessDenied);
    mode_t mode = st.st_mode & 07777;
    mode = (r.cx & kAttrReadOnly) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    const AtPath p = names_.at(path);
    if (::fchmodat(p.dirFd, p.name, mode, 0) != 0) {
        uint16_t error = 0;
        hostFailure(errno, true, error);
        return lastError_ = error, r.fail(error);
    }
    r.succeed();
}

uint8_t Dos::attributesOf(const std::string& path, const struct stat& st) {
    std::string_view dir, name;
    splitHostPath(path, dir, name);
    uint8_t a = 0;
    if (S_ISDIR(st.st_mode))
        a |= kAttrDirectory;
    else
        a |= kAttrArchive;
    if (!(st.st_mode & S_IWUSR)) a |= kAttrReadOnly;
    if (!name.empty() && name[0] == '.') a |= kAttrHidden;  // the host's hidden files
    return a;
}

void Dos::fileTime(Regs& r) {
    OpenFile* f = handles_.fileFor(r.bx);
    if (!f) return lastError_ = kInvalidHandle, r.fail(kInvalidHandle);
    if (r.al() == 0) {
        if (f->timePending) {
            r.cx = f->time;
            r.dx = f->date;
        } else if (f->steady) {
            packDosTime(f->mtimeAtOpen, r.dx, r.cx);
        } else {
            struct stat st {};
            time_t t = time(nullptr);
            if (!f->device && fstat(f->fd, &st) == 0) t = st.st_mtime;
            packDosTime(t, r.dx, r.cx);
        }
        return r.succeed();
    }
    if (r.al() != 1) return r.fail(kInvalidFunction);
    if (f->device) return r.succeed();
    const time_t stamp = unpackDosTime(r.dx, r.cx);
    struct timespec times[2] = {{0, UTIME_OMIT}, {stamp, 0}};
    if (futimens(f->fd, times) != 0) {
        uint16_t error = 0;
        hostFailure(errno, true, error);
        return lastError_ = error, r.fail(error);
    }
    f->timePending = true;
    f->changedSinceStamp = false;
    f->stamp = stamp;
    f->date = r.dx;
    f->time = r.cx;
    r.succeed();
}

// 60h: DS:SI the name, ES:DI a buffer of 256 bytes for the canonical name.
void Dos::trueName(Regs& r) {
    // The host path and the canonical name in strings kept from call to call: nothing this
    // call does runs another DOS call meanwhile.
    std::string& path = trueNamePath_;
    std::string& target = trueNameTarget_;
    std::string wrapped;
    // Mostly asked for a file about to be replaced or made: the index answers first.
    NameResolver::Lookup lookup;
    lookup.likelyNew = true;
    const NameResolver::Resolved found = names_.resolve(nameAt(r.ds, r.si, wrapped), path, lookup);
    uint16_t err = found.error;
    if (!err) err = names_.followLinks(path, target, !found.exists && names_.indexKnowsNone(path));
    if (!err && target.size() > 255) err = kPathNotFound;
    if (err) return lastError_ = err, r.fail(err);
    writeAsciiz(r.es, r.di, target);
    r.succeed();
}

}  // namespace pc
