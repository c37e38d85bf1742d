#pragma once
// What one int 21h call learnt that the calls right after it may take as it is, without looking
// at the disk again. One rule for every such fact: it stands for the rest of the call that
// learnt it and, where its kind says so, in the very next call of this process when that comes
// less than a millisecond after the fact was learnt. A change this process makes to what a fact
// tells forgets the fact; a change another process makes within that millisecond is one the
// call would have raced anyway (the host call it spares has the last word: a rename or delete
// of a file gone meanwhile still says so, a create still fails on a name taken).
//
// The facts, and how far each reaches:
//  - a directory index compared with its directory (DirIndex::checked): this call and the next;
//  - a name the current index of its directory has in no spelling: this call only (60h
//    resolves the name, then looks for links on it);
//  - the close of a file's last handle whose locks kept every other open out: the next call
//    (the rename of a side file into place, the delete of a failed copy's side file, need not
//    look for other opens: it was alone a moment ago);
//  - the lstat a search took of the entry it just wrote to the DTA (not a link): the next call
//    (a delete of that name takes its attributes from it: a night's run deletes yesterday's
//    copies as it finds them).
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace pc {

class JustNow {
  public:
    // When a fact was learnt: the call, and a time no later than the look (CLOCK_MONOTONIC).
    struct Stamp {
        uint64_t call = 0;
        struct timespec at {};
    };

    // A new int 21h call begins: it trusts nothing an earlier one learnt beyond the rule above.
    void nextCall() { ++call_; }
    Stamp now() const {
        Stamp s;
        s.call = call_;
        clock_gettime(CLOCK_MONOTONIC, &s.at);
        return s;
    }
    // Learnt again in this call, its time left as it was (older: it only errs towards a look).
    void renew(Stamp& s) const { s.call = call_; }
    static void forget(Stamp& s) { s.call = 0; }
    bool thisCall(const Stamp& s) const { return s.call == call_; }
    // The call just before this one, less than a millisecond ago.
    bool justBefore(const Stamp& s) const;

    // A name the index of its directory has in no spelling (this call only).
    void knewNone(const std::string& hostPath) {
        knewNone_ = hostPath;
        knewNoneIn_ = call_;
    }
    bool knewNoneThisCall(const std::string& hostPath) const {
        return knewNoneIn_ == call_ && knewNone_ == hostPath;
    }
    void forgetKnewNone() { knewNoneIn_ = 0; }

    // The last handle on hostPath closed while its locks kept every other open out.
    void closedAlone(const std::string& hostPath) {
        closedAlone_ = hostPath;
        closedAloneAt_ = now();
    }
    const std::string& closedAlonePath() const { return closedAlone_; }
    bool closedAloneJustNow(const std::string& hostPath) const {
        return closedAlone_ == hostPath && justBefore(closedAloneAt_);
    }

    // A search's lstat of the entry dir/name it has just given (no link).
    void found(std::string_view dir, std::string_view name, const struct stat& linkStat);
    void forgetFound() { foundAt_.call = 0; }
    bool foundJustNow(const std::string& hostPath, struct stat& linkStat) const {
        if (foundPath_ != hostPath || !justBefore(foundAt_)) return false;
        linkStat = foundStat_;
        return true;
    }

  private:
    uint64_t call_ = 1;
    std::string knewNone_;
    uint64_t knewNoneIn_ = 0;
    std::string closedAlone_;
    Stamp closedAloneAt_;
    std::string foundPath_;
    struct stat foundStat_ {};
    Stamp foundAt_;
};

}  // namespace pc
