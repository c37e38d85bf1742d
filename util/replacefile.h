#pragma once
// Files replaced whole. Every rewrite of a file another program or a later run reads (the drop
// file given back to the BBS, the counter, the case and cord files, the players' copies) goes
// through here: the new content is written under a side name in the directory of the file the
// name finally stands for (symbolic links followed, through DOS TRUENAME), then renamed over it,
// so a kill at any moment leaves the old file or the whole new one.
//
//     lk::ReplacementFile out("open.fil", {.sideName = "open.$$$"});
//     out.write(bytes);          // or DOS calls on out.handle()
//     out.commit();              // or out.commit(lk::FileStamp{date, time})
//
// Failures are pc::FileError with the sysop's message and the name concerned ("Disk full:
// open.$$$", "Permission denied: open.fil"); the side file is removed first. A replacement that
// is not committed (a failure, an exception passing through) is abandoned by the destructor: side
// file closed and removed, the old file untouched. The destructor never throws. A process that
// ends meanwhile (a signal acted on at a DOS call, int 21h 4Ch) removes the side file on its way
// out too.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/pc.h"

namespace lk {

// A DOS packed date and time (as 57h gives them).
struct FileStamp {
    uint16_t date = 0, time = 0;
};

struct ReplaceOptions {
    // The side file's name; only its last part counts (it is made in the target's directory).
    // Empty: sideFileName() of the target's name (DOOR.SYS -> DOOR.SY$).
    std::string sideName;
    // When no side file can be made beside an existing target (a file the program may write in
    // a directory it may not), rewrite the target in place: the whole content in one write at
    // its start (the room for it taken on the disk first, so a full disk leaves the file as it
    // was), its end set, then committed to the disk. Not atomic, so only for a file that is of
    // no use to its reader unless rewritten (the drop file the BBS reads back), and best with
    // holdSignals.
    bool rewriteInPlace = false;
    // The host's terminating signals wait from the making of the side file to the rename (in
    // place: from the first byte changed to the end set and committed), so none parts them and
    // no side file outlives the process.
    bool holdSignals = false;
    // Commit the data to the disk (fsync, 68h) before the rename, so a crash of the machine also
    // leaves the old file or the new one. A killed process needs no commit.
    bool commitBeforeRename = false;
};

class ReplacementFile {
  public:
    // Begins the replacement of `name` (which need not exist yet): resolves it to its target,
    // removes a side file a killed run left, and creates the side file.
    explicit ReplacementFile(const std::string& name, ReplaceOptions options = {});
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The DOS handle written to (the side file's, or the target's when rewriting in place).
    uint16_t handle() const { return handle_; }
    bool inPlace() const { return inPlace_; }
    // A rewrite in place has changed the target: a failure from here leaves it part new.
    bool changedInPlace() const { return changedInPlace_; }
    // The canonical name of the file replaced (links followed).
    const std::string& target() const { return target_; }

    // Writes at the current position; a short write is "Disk full". In place, the room up to the
    // end of this write is taken before its first byte is written.
    void write(const std::string& bytes);
    // Sets the date and time (when given) as the last change, closes, and renames the side file
    // over the target. After a failure the replacement is abandoned.
    void commit(std::optional<FileStamp> stamp = std::nullopt);
    // Closes and removes the side file now; the old file stays. Never throws.
    void abandon() noexcept;

  private:
    [[noreturn]] void fail(uint16_t dosError, const std::string& name);
    // In place: the room for `count` more bytes from the position; whether the end moved.
    bool takeRoomFor(std::size_t count);
    const std::string& writtenName() const { return inPlace_ ? shownTarget_ : shownSide_; }

    ReplaceOptions options_;
    std::string target_, side_;            // canonical names
    std::string shownTarget_, shownSide_;  // as the caller named them, for messages
    uint16_t handle_ = 0;
    bool open_ = false, inPlace_ = false;
    bool sideMade_ = false;  // the side file is there until the rename
    bool changedInPlace_ = false;
    std::optional<pc::SignalsHeld> held_;
};

// One call: `bytes` become the whole of `name`.
void replaceFile(const std::string& name, const std::string& bytes, ReplaceOptions options = {});

// The side name of a file: its last character made '$' ('#' when it is '$'), or ".$$$" added to
// a name without an extension (PCBOARD.SYS -> PCBOARD.SY$, DROPFILE -> DROPFILE.$$$).
std::string sideFileName(const std::string& path);

}  // namespace lk
