#pragma once
// The sharing modes of opens, kept by open-file-description locks on four bytes far beyond any
// data, one for each thing an open does or forbids: "I read", "I deny writing", "I deny reading",
// "I write". SHARE's rule between two nodes is that an open is refused (32) when what it does is
// denied by another open, or when it denies what another open does. So for reading (and the
// same for writing) an open that only reads holds "I read" shared and must find nobody holding
// "I deny reading"; one that only denies reading holds that byte and must find nobody holding
// "I read"; one that does both holds both bytes alone, and an open that denies everything holds
// all four alone (no other open can stand beside it). Locks held alone are their own test: the
// kernel grants them to one open only. The others are taken first and tested after, so of two
// opens racing each other at least one sees the other (both may, and both then try again).
// The bytes are laid out so that the common modes take one lock and make one test: reading with
// deny-write takes bytes 0-1 and tests 2-3.
//
// A conflict is tried again as 440Bh set it; those retries run under a whole-file flock, so two
// nodes that keep colliding are put in turn.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dir_presence.h"
#include "platform/dos/handle_table.h"

namespace pc {

class Clock;
struct AtPath;

// Masks of the four sharing lock bytes (dos_files.cpp).
struct SharingLocks {
    uint8_t shared = 0;     // held, alongside other opens that hold them too
    uint8_t exclusive = 0;  // held alone
    uint8_t tested = 0;     // nobody else may hold these
};

struct CompatGroup {
    // The first open's descriptor: it holds the group's locks, and stays open (with them) until
    // the group's last handle is closed.
    int lockFd = -1;
    bool canWrite = false;  // the descriptor's own access: whether it can take exclusive locks
    bool write = false;
    SharingLocks held;
    // Device and inode. A file this process has just created cannot be in any other group, so
    // its key is only read (with fstat) when a later compatibility open looks for its group.
    bool keyed = false;
    std::pair<uint64_t, uint64_t> key;
    ~CompatGroup();
};

class Sharing {
  public:
    explicit Sharing(Clock& clock) : clock_(clock) {}

    // 44h 0Bh: a conflict is tried `retries` more times, `delay` milliseconds apart.
    uint16_t retries() const { return retries_; }
    uint16_t delay() const { return delay_; }
    void setRetry(uint16_t retries, uint16_t delay) {
        retries_ = retries;
        delay_ = delay;
    }
    // Takes the locks of a new open of `file` (its descriptor open, readable where the host
    // allows it, `writable` when open for writing) in sharing mode `share` (bits 4-6 of the open
    // mode): a compatibility open joins the group this process has on the file, unless the file
    // was just `created`. 0 or 32.
    uint16_t lockOpen(OpenFile& file, uint8_t share, bool writes, bool writable, bool created);
    // Whether the locks of the open on `file` kept every other open out.
    static bool keptOthersOut(const OpenFile& file) {
        return file.group ? file.group.use_count() == 1 && file.group->held.exclusive == kAllBytes
                          : file.locksAlone;
    }
    // All four lock bytes.
    static constexpr uint8_t kAllBytes = 0x0F;
    // Whether any open, of this process or another, holds a sharing lock on the file at `path`
    // (opened to ask).
    bool lockedByAnyone(AtPath path);
    // The directories this process has files open in, as others see it (dir_presence.h).
    DirPresence& presence() { return presence_; }
    // The compatibility groups remembered (those with files open, and any closed since the last
    // group was made).
    size_t compatGroupsKept() const { return compatGroups_.size(); }

  private:
    // Takes the `wanted` locks on fd, which holds `held` already (a compatibility group's),
    // retrying a conflict as 440Bh set it; 0 or 32.
    uint16_t acquireWithRetry(int fd, const SharingLocks& wanted, const SharingLocks& held);
    // The compatibility group this process has on fd's file, if any.
    std::shared_ptr<CompatGroup> compatGroupOf(int fd);

    Clock& clock_;
    std::vector<std::weak_ptr<CompatGroup>> compatGroups_;  // a few at a time: searched in turn
    DirPresence presence_;
    uint16_t retries_ = 3, delay_ = 1;
};

}  // namespace pc
