/*
 * Tests a fact's age by call number, then by clock, and keeps a search's latest lstat under its
 * joined path.
 */
#include "platform/dos/just_now.h"

#include "platform/dos/dos_internal.h"

namespace pc {

bool JustNow::justBefore(const Stamp& s) const {
    if (s.call + 1 != call_) return false;
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // A negative nanosecond part borrows from the seconds: 5.9999 s to 6.0001 s gives
    // 1'000'000'000 - 999'800'000 = 200'000.
    const int64_t ns = (now.tv_sec - s.at.tv_sec) * 1'000'000'000LL + (now.tv_nsec - s.at.tv_nsec);
    return ns < 1'000'000;
}

void JustNow::found(std::string_view dir, std::string_view name, const struct stat& linkStat) {
    joinHostPathInto(foundPath_, dir, name);
    foundStat_ = linkStat;
    foundAt_ = now();
}

}  // namespace pc
