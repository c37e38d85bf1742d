/*
 * Keeps a sorted snapshot of the open descriptor numbers, which later queries combine with a live
 * check, and classifies descriptors by what fstat reports.
 */
#include "platform/host/host_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace pc {

namespace {

bool noted = false;
std::vector<int> inherited;  // sorted

bool isOpen(int fd) {
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
}

}  // namespace

void noteInheritedDescriptors() {
    inherited.clear();
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        // The listing includes the descriptor opendir itself uses; it is closed below, so it must
        // not count as inherited.
        const int own = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            // "." and ".." have no digits, so strtol leaves end at the start of the name and they
            // are skipped.
            if (end != entry->d_name && *end == '\0' && fd != own) inherited.push_back(int(fd));
        }
        ::closedir(dir);
    } else {
        // No /proc: the numbers a host hands over are small.
        for (int fd = 0; fd < 1024; ++fd)
            if (isOpen(fd)) inherited.push_back(fd);
    }
    // readdir promises no order, and the binary search in isInheritedDescriptor needs one.
    std::sort(inherited.begin(), inherited.end());
    noted = true;
}

bool isInheritedDescriptor(int fd) {
    if (!isOpen(fd)) return false;
    return !noted || std::binary_search(inherited.begin(), inherited.end(), fd);
}

bool isSocketDescriptor(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool standardIoIsOneFile() {
    struct stat in {
    }, out{};
    if (::fstat(STDIN_FILENO, &in) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return false;
    // Inode numbers are unique only within one device, so both must match.
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

}  // namespace pc
