#pragma once
// What the pieces of Dos share among themselves: the host calls on paths, a search's record, the
// mapping of host errors to DOS errors and DOS times.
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

#include "platform/dos/dos.h"

namespace pc {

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
    // An entry is stat'ed as NameResolver::at() gives its host path: `prefix` and its name relative
    // to `dirFd` (nothing relative to the working directory's descriptor when it lies there).
    int dirFd = -1;
    std::string prefix, path;  // path: the latest entry's, when there is a prefix
    uint8_t attributes = 0;
    bool label = false;  // the volume label comes first
};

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
