#pragma once
// The DOS of the emulated PC: the default handlers of int 21h, 20h, 2Fh and 24h. Files are host
// files in the working directory; names resolve case-insensitively; sharing modes are kept by
// host locks so that two processes behave as two DOS nodes under SHARE.
//
// Dos is the dispatcher over its parts: the name resolver and its directory indexes
// (name_resolver.h), the handles (handle_table.h), the sharing locks (sharing.h) and what the call
// just before learnt (just_now.h). The handle services are in dos_files.cpp, searches in
// dos_find.cpp, 4B00h in dos_exec.cpp.
//
// int 21h functions served: 00h, 19h, 1Ah, 25h, 2Ah, 2Ch, 2Fh, 30h, 35h, 3Ch-42h, 43h, 44h (00h,
// 0Bh), 4B00h, 4Ch, 4Dh, 4Eh, 4Fh, 56h, 57h, 59h, 5Bh, 60h, 68h, 6Ch. Anything else: carry, AX = 1.
//
// Where this DOS differs from the one it stands in for:
//  - 41h (delete) takes wildcards, deleting every match (error 2 when none matches), as the door
//    deletes "case*.*".
//  - 56h (rename) replaces an existing target in one step (the file layer's safe replacement),
//    the new file taking the old one's host permissions; renaming onto a directory or a file
//    that is open is refused (5, 32). A rename or delete that comes right after the close of
//    the file's last handle (no call between, within a millisecond), when that handle kept
//    every other open out, does not look for other opens; such a rename naming the file by its
//    host path does not look for the file either (one gone meanwhile still gives 2).
//  - A full disk shows as a short write (AX < CX, no carry), as DOS reports it; an I/O error or a
//    read-only file system is a critical error through int 24h.
//  - Compatibility-mode opens: for reading they share like deny-write (other nodes may read the
//    file too), for writing like deny-all; all compatibility opens of one process share freely.
//  - Leading and trailing blanks of a name are not part of it ("GAME.CFG " is GAME.CFG).
//  - A critical-error handler's "ignore" is taken as "fail": no call reports data moved that
//    was not. "Retry" is obeyed up to 64 times. Sharing conflicts are not critical errors: they
//    are retried as 440Bh set it (`delay` milliseconds apart with the host clock) and give 32.
//  - Handles go up to 299 (the program's 255 file numbers fit); the standard devices 0-4 read
//    nothing and take what is written to them.
//  - Only regular files open (3Ch, 3Dh, 5Bh, 6Ch): a FIFO, a socket or a device such as
//    /dev/zero gives error 26 at once, never waiting for a FIFO's writer. An open for reading
//    of a name spelt as it is in the working directory (or beneath it) opens the name before
//    it looks at it (one name lookup fewer): a FIFO or device node there is opened without
//    waiting and closed again before the open is refused. A symbolic link there, and any name
//    outside the working directory, is looked at first and never opened unless it is a file.
//  - 60h (TRUENAME) gives the host's absolute name, every symbolic link followed (the last part
//    too, even when its target does not exist yet); the other calls take that name as it is.
//  - A delete or rename refuses a file another open has (32), as SHARE does. Another process's
//    opens are looked for on the file only where that process has said, on the directory, that
//    it has files open there (dir_presence.h); a file with another name in a second directory (a
//    hard link) opened there by another process is not seen from this one.
//  - 68h (commit) puts the file's data on the disk (fsync).
//  - The shell a 4B00h runs gets the sysop's terminal, never the caller's line (see dos_exec.cpp).
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/handle_table.h"
#include "platform/dos/just_now.h"
#include "platform/dos/name_resolver.h"
#include "platform/dos/sharing.h"
#include "platform/pc/cpu.h"

struct stat;

namespace pc {

class Machine;
struct FoundEntry;

class Dos {
  public:
    explicit Dos(Machine& machine);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // Registers the default handlers of int 21h, 20h, 2Fh and 24h and points the vectors at them.
    void installVectors();
    FarPtr int21Handler() const { return int21_; }
    FarPtr dta() const { return dta_; }  // as 2Fh gives it

    // The host directory that stands for the current directory of drive C:.
    const std::string& workingDirectory() const { return names_.workingDirectory(); }

    // The transfer area the DOS wrappers marshal through: slots of kTransferSlotSize bytes from
    // kTransferSegment, one per nesting level (a hook on 21h may itself call DOS).
    static constexpr uint16_t kTransferSegment = 0x9000;
    static constexpr uint16_t kTransferSlotParagraphs = 0x0400;  // 16 KB
    static constexpr int kTransferSlots = 4;
    static constexpr uint16_t kNameOffset = 0x0000;    // ASCIIZ, 256 bytes
    static constexpr uint16_t kName2Offset = 0x0100;   // ASCIIZ, 256 bytes
    static constexpr uint16_t kDtaOffset = 0x0200;     // 256 bytes (a name may be long)
    static constexpr uint16_t kParamOffset = 0x0300;   // exec parameter block and command tail
    static constexpr uint16_t kBufferOffset = 0x0400;  // data
    static constexpr uint16_t kBufferSize = 0x3C00;
    // The segment of a free slot; endTransfer gives it back.
    uint16_t beginTransfer();
    void endTransfer();

    // What the program's runtime keeps for the life of the process (its file numbers' table):
    // held here so that it ends with the machine, and handed a writer straight to the handles
    // before they close at the end.
    class ProgramRecords {
      public:
        virtual ~ProgramRecords() = default;
        virtual void flushAtEnd(
            const std::function<void(uint16_t handle, const std::string& bytes)>& write) = 0;
    };
    ProgramRecords* programRecords() { return programRecords_.get(); }
    void keepProgramRecords(std::unique_ptr<ProgramRecords> records) {
        programRecords_ = std::move(records);
    }

    // Test hooks.
    uint16_t sharingRetries() const { return sharing_.retries(); }
    uint16_t sharingDelay() const { return sharing_.delay(); }
    void setShareInstalled(bool installed) { shareInstalled_ = installed; }
    // The next `times` host file operations fail with this errno (EIO, EROFS, ENOSPC, ...).
    void injectHostError(int hostErrno, int times = 1) {
        injectedErrno_ = hostErrno;
        injectedTimes_ = times;
    }
    // A disk with room for `bytes` more bytes (negative: no limit): a write beyond them comes up
    // short, as on a full disk.
    void limitDiskSpace(int64_t bytes) { diskSpaceLeft_ = bytes; }
    // Runs after every write of data to a file (a test's signal between a write and the next call).
    void afterEachWrite(std::function<void()> hook) { afterWrite_ = std::move(hook); }
    void setVolumeLabel(std::string label) { volumeLabel_ = std::move(label); }
    int openHandleCount() const { return handles_.openCount(); }
    // The compatibility groups remembered (those with files open, and any closed since the last
    // group was made).
    size_t compatGroupsKept() const { return sharing_.compatGroupsKept(); }
    // The return code of the last child, as 4Dh gives it (AH type, AL code).
    uint16_t childReturnCode() const { return childReturn_; }

  private:
    struct Search;

    void int21(Regs& r);
    void int2F(Regs& r);

    // Handle services.
    void createFile(Regs& r, bool mustBeNew);
    void openFile(Regs& r);
    void extendedOpen(Regs& r);
    uint16_t openPath(const std::string& dosName, uint8_t mode, int action, uint8_t attributes,
                      uint16_t& handle, uint16_t& actionTaken);
    // openPath's steps (built into it, as resolve()'s are): the file opened or made (each attempt
    // Done, to be made Again, Refused with a DOS error or failed with a host error), then settled
    // as a handle's.
    struct Opening;
    enum class Attempt { Done, Again, Refused, HostError };
    uint16_t openHostFile(Opening& o);
    Attempt openExisting(Opening& o, uint16_t& refusal, int& hostErrno);
    Attempt createMissing(Opening& o, uint16_t& refusal, int& hostErrno);
    uint16_t settleOpen(Opening& o);
    void closeFile(Regs& r);
    void readFile(Regs& r);
    void writeFile(Regs& r);
    // The room from `size` to `end` taken on the disk for the file; 0, or the DOS error with
    // the file's end put back at `size`.
    uint16_t takeRoom(int fd, off_t size, off_t end);
    void seekFile(Regs& r);
    void deleteFile(Regs& r);
    void renameFile(Regs& r);
    void fileAttributes(Regs& r);
    void fileTime(Regs& r);
    void commitFile(Regs& r);
    void trueName(Regs& r);
    void ioctl(Regs& r);
    void exec(Regs& r);
    void findFirst(Regs& r);
    void findNext(Regs& r);
    // Writes the next entry of a search from `position` into the DTA; false when none is left.
    bool fillDta(uint32_t id, Search& s, uint32_t position);

    // A steady handle's block read ahead: fillAhead reads the next block when the last is used
    // up (not for a read of a block or more); false when it has nothing to give. takeAhead
    // copies up to `count` bytes of it.
    bool fillAhead(OpenFile& f, size_t count);
    size_t takeAhead(OpenFile& f, uint8_t* to, size_t count);
    uint16_t releaseHandle(uint16_t handle);
    // Whether another open (of this process or another) has the file at hostPath; `linkStat`,
    // when given, is its lstat taken a moment ago.
    bool anyoneHasOpen(const std::string& hostPath, const struct stat* linkStat = nullptr);
    // Says on the directory of an opened file that this process has files open there (before
    // the file's sharing locks); `mayBeLink`: the name may be a symbolic link, whose target's
    // directory is told too.
    void announceOpen(const std::string& hostPath, bool mayBeLink);
    // A failed host call: errors that are critical go through int 24h. Returns the answer:
    // 0 ignore, 1 retry, 3 fail (with `error` set to the DOS error), or the plain DOS error.
    enum class Outcome { Ignore, Retry, Fail };
    Outcome hostFailure(int hostErrno, bool writing, uint16_t& error);
    bool injected(int& hostErrno);

    // 43h, a search's directory and 4B00h's program are looked up as calls of their own: they
    // take nothing the call before learnt.
    NameResolver::Resolved resolveAfresh(std::string_view dosName, std::string& hostPath) {
        justNow_.nextCall();
        return names_.resolve(dosName, hostPath);
    }
    // Deletes a file; `linkStat`, when given, is its lstat taken a moment ago.
    uint16_t removeHostFile(const std::string& hostPath, const struct stat* linkStat = nullptr);
    static uint8_t attributesOf(const std::string& hostPath, const struct stat& st);

    // The entries a DOS pattern (wildcards in its last part) matches: files and the kinds
    // `attributes` asks for.
    uint16_t matchPattern(const std::string& pattern, uint8_t attributes,
                          std::vector<FoundEntry>& found);
    uint16_t startSearch(const std::string& pattern, uint8_t attributes, Search& s);

    // Memory helpers.
    std::string readAsciiz(uint16_t seg, uint16_t off, size_t limit = 255, bool* tooLong = nullptr);
    // The ASCIIZ name (of at most 255 characters) at seg:off as it lies in memory, valid until
    // that memory is written; `wrapped` holds it instead when it wraps at the end of the first
    // megabyte.
    std::string_view nameAt(uint16_t seg, uint16_t off, std::string& wrapped);
    void writeAsciiz(uint16_t seg, uint16_t off, const std::string& s);
    void copyFromMemory(uint16_t seg, uint16_t off, void* dst, size_t n);
    void copyToMemory(uint16_t seg, uint16_t off, const void* src, size_t n);

    Machine& machine_;
    JustNow justNow_;  // what the call just before learnt (just_now.h)
    NameResolver names_;
    FarPtr int21_, int20_, int2F_, int24_;
    FarPtr dta_{kTransferSegment, kDtaOffset};
    int transferDepth_ = 0;
    HandleTable handles_;
    Sharing sharing_;
    std::map<uint32_t, std::unique_ptr<Search>> searches_;
    uint32_t nextSearchId_ = 1;
    std::vector<uint8_t> ioBuffer_;              // the host side of a read or write
    std::string trueNamePath_, trueNameTarget_;  // 60h's, kept for their room
    std::unique_ptr<ProgramRecords> programRecords_;
    bool shareInstalled_ = true;
    int injectedErrno_ = 0, injectedTimes_ = 0;
    int64_t diskSpaceLeft_ = -1;
    std::function<void()> afterWrite_;
    std::string volumeLabel_;
    uint16_t childReturn_ = 0;
    uint16_t lastError_ = 0;
};

}  // namespace pc
