#include "platform/dos/dir_presence.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace pc {

namespace {

// The byte locked on a directory, far beyond anything a directory's size could reach (nothing
// else locks directories; the sharing locks are on the files themselves).
constexpr off_t kPresenceByte = 0x7FFFFFFF00000010LL;

std::atomic<uint64_t> forks{0};

void countFork() {
    forks.fetch_add(1, std::memory_order_relaxed);
}

struct flock presenceLock(short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kPresenceByte;
    fl.l_len = 1;
    return fl;
}

}  // namespace

DirPresence::DirPresence() {
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, countFork); });
    forkCount_ = forks.load(std::memory_order_relaxed);
}

DirPresence::~DirPresence() {
    for (Entry& e : entries_)
        if (e.fd >= 0) ::close(e.fd);  // the locks go with the descriptors
}

DirPresence::Entry& DirPresence::entryFor(std::string_view dir) {
    if (const uint64_t now = forks.load(std::memory_order_relaxed); now != forkCount_) {
        // In a child of fork(): the descriptors are the parent's, and so are their locks.
        for (Entry& e : entries_)
            if (e.fd >= 0) ::close(e.fd);
        entries_.clear();
        forkCount_ = now;
    }
    for (Entry& e : entries_)
        if (e.dir == dir) return e;
    Entry& e = entries_.emplace_back();
    e.dir = dir;
    do {
        e.fd = ::open(e.dir.empty() ? "/" : e.dir.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    } while (e.fd < 0 && errno == EINTR);
    // Somebody who may search the directory but not read it can open files there without
    // saying so: such a directory is never taken as free of others.
    struct stat st {};
    if (e.fd >= 0 && ::fstat(e.fd, &st) == 0)
        e.everyOpenerTells = ((st.st_mode & S_IXUSR) == 0 || (st.st_mode & S_IRUSR) != 0) &&
                             ((st.st_mode & S_IXGRP) == 0 || (st.st_mode & S_IRGRP) != 0) &&
                             ((st.st_mode & S_IXOTH) == 0 || (st.st_mode & S_IROTH) != 0);
    return e;
}

void DirPresence::announce(std::string_view dir) {
    Entry& e = entryFor(dir);
    if (e.announced || e.fd < 0) return;
    // A shared lock conflicts with nothing anybody takes here: it only shows. Where the file
    // system takes no locks, the test below cannot tell either, and answers "may have".
    struct flock fl = presenceLock(F_RDLCK);
    ::fcntl(e.fd, F_OFD_SETLK, &fl);
    e.announced = true;
}

bool DirPresence::othersMayBeIn(std::string_view dir) {
    Entry& e = entryFor(dir);
    if (e.fd < 0 || !e.everyOpenerTells) return true;
    // Our own lock is on this very descriptor, which a test on it never reports.
    struct flock fl = presenceLock(F_WRLCK);
    if (::fcntl(e.fd, F_OFD_GETLK, &fl) != 0) return true;
    return fl.l_type != F_UNLCK;
}

}  // namespace pc
