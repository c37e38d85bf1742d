#pragma once
// Whether another process may have a file open in a directory. Every process that opens a file
// says so on the file's directory, with a shared lock on one byte of the directory itself, held
// from its first open there to its end. A delete or rename that finds nobody else's lock there
// knows no other node has any file of that directory open, and need not open the file to ask
// its own locks; one that finds such a lock asks the file as before.
//
// What it relies on: every open takes the lock before its sharing locks on the file, on the
// directory that holds the file's name (for a symbolic link, the directory of what it names);
// the lock is on the directory's inode, so every path to it meets the same lock. A directory
// that cannot be opened for reading, one that some may search but not read (they could not say
// so), or a file system without locks, answers "may have".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class DirPresence {
  public:
    DirPresence();
    ~DirPresence();
    DirPresence(const DirPresence&) = delete;
    DirPresence& operator=(const DirPresence&) = delete;

    // Says, once for each directory, that this process has files open in `dir` (a host path).
    void announce(std::string_view dir);
    // False only when no other process has said so for `dir`.
    bool othersMayBeIn(std::string_view dir);

  private:
    struct Entry {
        std::string dir;
        int fd = -1;                    // the directory opened for reading; -1 when it could not be
        bool announced = false;         // this process's own lock taken (or tried)
        bool everyOpenerTells = false;  // whoever may search it may read it, and so say so
    };
    Entry& entryFor(std::string_view dir);

    std::vector<Entry> entries_;  // a program opens files in a few directories only
    // A child of fork() shares its parent's descriptors and so its locks: it opens its own.
    uint64_t forkCount_ = 0;
};

}  // namespace pc
