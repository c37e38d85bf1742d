#pragma once
// What the pieces of Dos share among themselves: the records behind handles, searches and
// directory indexes, and the mapping of host errors to DOS errors.
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Dos.h"

namespace pc {

// Handles 0-4 are the standard devices; files get the lowest free number below this limit
// (room for all 255 file numbers of the program and a few handles of its own).
constexpr uint16_t kFirstFileHandle = 5;
constexpr uint16_t kHandleLimit = 300;

struct Dos::CompatGroup {
    int lockFd = -1;  // a duplicate of the first open's descriptor: it holds the group's locks
    bool write = false;
    std::pair<uint64_t, uint64_t> key;  // device and inode
    ~CompatGroup();
};

struct Dos::OpenFile {
    int fd = -1;
    bool device = false;  // a standard device handle: reads give nothing, writes go nowhere
    std::string hostPath;
    bool canRead = false, canWrite = false;
    std::shared_ptr<CompatGroup> group;
    bool timePending = false;  // 57h 01h: the time to stamp at close
    uint16_t date = 0, time = 0;
    ~OpenFile();
};

struct Dos::Search {
    std::string dir;                 // host directory searched
    std::vector<std::string> names;  // matching names, in order
    uint8_t attributes = 0;
    bool label = false;  // the volume label comes first
};

struct Dos::DirIndex {
    struct timespec mtime {};
    dev_t dev = 0;
    ino_t ino = 0;
    bool racy = false;  // built in the same instant the directory changed: a miss rebuilds
    std::vector<std::string> names;                        // sorted
    std::unordered_map<std::string, std::string> byLower;  // lower case -> the name on disk
};

std::string lowerAscii(std::string s);
uint16_t dosErrorFor(int hostErrno);
// DOS packed date and time of a host time, and back (local time).
void packDosTime(time_t t, uint16_t& date, uint16_t& time);
time_t unpackDosTime(uint16_t date, uint16_t time);
// Splits "dir/name" (host path) into its directory and last part.
void splitHostPath(const std::string& path, std::string& dir, std::string& name);

}  // namespace pc
