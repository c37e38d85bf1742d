#include "platform/dos/sharing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/handle_table.h"
#include "platform/pc/clock.h"

namespace pc {

using namespace pc::dos;

namespace {

constexpr off_t kLockBase = 0x7FFFFFFF00000000LL;
enum LockByte { kReading = 0, kDenyingWrite = 1, kDenyingRead = 2, kWriting = 3 };
constexpr uint8_t kAllBytes = Sharing::kAllBytes;

constexpr uint8_t bit(int byte) {
    return static_cast<uint8_t>(1u << byte);
}

// The locks of an open that reads and/or writes and denies reading and/or writing. Exclusive
// locks need a descriptor open for writing; without one the same rule is kept by shared locks
// and tests.
SharingLocks locksFor(bool reads, bool writes, bool deniesRead, bool deniesWrite, bool writable) {
    SharingLocks l;
    if (deniesRead && deniesWrite && writable) {
        l.exclusive = kAllBytes;
        return l;
    }
    auto kind = [&](bool does, bool denies, int doing, int denying) {
        if (does && denies && writable) {
            l.exclusive |= bit(doing) | bit(denying);
            return;
        }
        if (does) {
            l.shared |= bit(doing);
            l.tested |= bit(denying);
        }
        if (denies) {
            l.shared |= bit(denying);
            l.tested |= bit(doing);
        }
    };
    kind(reads, deniesRead, kReading, kDenyingRead);
    kind(writes, deniesWrite, kWriting, kDenyingWrite);
    return l;
}

// Calls f(first, count) for each run of set bits.
template <class F>
void forRuns(uint8_t mask, F f) {
    for (int i = 0; i < 4;) {
        if (!(mask & bit(i))) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 4 && (mask & bit(j))) ++j;
        f(i, j - i);
        i = j;
    }
}

struct flock lockRange(short type, int first, int count) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + first;
    fl.l_len = count;
    return fl;
}

// False when another open holds a conflicting lock. A descriptor that cannot lock at all (a
// file system without locks, a write-only descriptor asked for a shared lock) just does not
// take part.
bool setLock(int fd, short type, int first, int count) {
    struct flock fl = lockRange(type, first, count);
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    return errno != EAGAIN && errno != EACCES;
}

bool heldByAnother(int fd, int first, int count) {
    struct flock fl = lockRange(F_WRLCK, first, count);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;  // cannot tell: no conflict
    return fl.l_type != F_UNLCK;
}

// Takes `wanted` on a descriptor that holds `held` (shared) already; on a conflict it holds
// `held` again and nothing more.
bool takeLocks(int fd, const SharingLocks& wanted, const SharingLocks& held) {
    const uint8_t had = held.shared | held.exclusive;
    bool ok = true;
    forRuns(wanted.exclusive & ~held.exclusive, [&](int first, int count) {
        if (ok) ok = setLock(fd, F_WRLCK, first, count);
    });
    forRuns(wanted.shared & ~had, [&](int first, int count) {
        if (ok) ok = setLock(fd, F_RDLCK, first, count);
    });
    forRuns(wanted.tested, [&](int first, int count) {
        if (ok) ok = !heldByAnother(fd, first, count);
    });
    if (ok) return true;
    forRuns((wanted.shared | wanted.exclusive) & ~had,
            [&](int first, int count) { setLock(fd, F_UNLCK, first, count); });
    forRuns(wanted.exclusive & held.shared,
            [&](int first, int count) { setLock(fd, F_RDLCK, first, count); });
    return false;
}

// The turn-taking of a retried open. Never waits long: a whole-file flock held for more than a
// second by somebody else counts as a sharing conflict.
bool enterSharingCheck(int fd) {
    for (int i = 0; i < 1000; ++i) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return true;  // no flock here: go on unguarded
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

CompatGroup::~CompatGroup() {
    if (lockFd >= 0) ::close(lockFd);
}

uint16_t Sharing::lockOpen(OpenFile& file, uint8_t share, bool writes, bool writable,
                           bool created) {
    if (share == 0) {
        // Compatibility mode: shares freely within this process; other nodes may read along
        // while it only reads, and nothing while it writes. A file just made has no group yet.
        std::shared_ptr<CompatGroup> group = created ? nullptr : compatGroupOf(file.fd);
        if (!group) {
            group = std::make_shared<CompatGroup>();
            group->lockFd = file.fd;  // the group keeps it, and its locks, to the last close
            group->canWrite = writable;
            file.group = group;
            const SharingLocks wanted = locksFor(true, writes, writes, true, writable);
            if (uint16_t err = acquireWithRetry(group->lockFd, wanted, {})) return err;
            group->held = wanted;
            group->write = writes;
            // Groups whose files are all closed go first: a night's run makes one for each of
            // its thousands of copies, and each would keep its record to the end.
            std::erase_if(compatGroups_,
                          [](const std::weak_ptr<CompatGroup>& g) { return g.expired(); });
            compatGroups_.push_back(group);
        } else {
            file.group = group;
            if (writes && !group->write) {
                const SharingLocks wanted = locksFor(true, true, true, true, group->canWrite);
                if (uint16_t err = acquireWithRetry(group->lockFd, wanted, group->held)) return err;
                group->held = wanted;
                group->write = true;
            }
        }
        return 0;
    }
    const bool dr = share == 1 || share == 3, dw = share == 1 || share == 2;
    const SharingLocks locks = locksFor(file.canRead, writes, dr, dw, writable);
    if (uint16_t err = acquireWithRetry(file.fd, locks, {})) return err;
    file.locksAlone = locks.exclusive == kAllBytes;
    return 0;
}

bool Sharing::lockedByAnyone(AtPath path) {
    int fd = openHost(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    bool open = heldByAnother(fd, 0, 4);
    ::close(fd);
    return open;
}

// DOS retries a sharing conflict as IOCTL 440Bh set it: `retries` more times, `delay` apart.
uint16_t Sharing::acquireWithRetry(int fd, const SharingLocks& wanted, const SharingLocks& held) {
    if (takeLocks(fd, wanted, held)) return 0;
    for (uint16_t i = 0; i < retries_; ++i) {
        if (clock_.isReal()) std::this_thread::sleep_for(std::chrono::milliseconds(delay_));
        if (!enterSharingCheck(fd)) continue;
        const bool ok = takeLocks(fd, wanted, held);
        flock(fd, LOCK_UN);
        if (ok) return 0;
    }
    return kSharingViolation;
}

// The compatibility group this process has on fd's file, if any. Groups are keyed on first
// need, so a run that never opens one file twice never asks.
std::shared_ptr<CompatGroup> Sharing::compatGroupOf(int fd) {
    std::erase_if(compatGroups_, [](const std::weak_ptr<CompatGroup>& g) { return g.expired(); });
    if (compatGroups_.empty()) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0) return nullptr;
    const auto key = std::make_pair(uint64_t(st.st_dev), uint64_t(st.st_ino));
    for (const std::weak_ptr<CompatGroup>& weak : compatGroups_) {
        std::shared_ptr<CompatGroup> group = weak.lock();
        if (!group) continue;
        if (!group->keyed) {
            struct stat gst {};
            if (fstat(group->lockFd, &gst) != 0) continue;
            group->key = std::make_pair(uint64_t(gst.st_dev), uint64_t(gst.st_ino));
            group->keyed = true;
        }
        if (group->key == key) return group;
    }
    return nullptr;
}

}  // namespace pc
