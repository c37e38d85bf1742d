#pragma once
// How the drop-file readers and write-backs reach their files: a text drop file is taken whole,
// line by line, and each field is read from its own line (an item, a number item or the whole
// line), so a stray comma or a short line never shifts a field onto the line of another. Numbers
// are read as BASIC's VAL reads them (38400BPS is 38400, an empty or text line 0), as the BBSes
// that write these files expect. A file that lacks a line, an integer that does not fit its
// field, a port that names none, or a file that is no drop file at all (the host's user list, a
// FIFO, a file over 64 KB) is a DropFileFault naming the file and the line. A write-back replaces
// the file whole: written beside it, then renamed over it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "door/fixed_text.h"
#include "util/replacefile.h"

namespace lk {

class DropFileFault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    DropFileFault(const std::string& what, bool fileChanged)
        : std::runtime_error(what), fileChanged_(fileChanged) {}
    // The BBS's file is no longer as it was: a rewrite in place that failed part way.
    bool fileChanged() const { return fileChanged_; }

  private:
    bool fileChanged_ = false;
};

// Items of one line; what follows the item on its line is passed over.
// Text item: blanks, tabs and line feeds before it skipped; a quoted item runs to the next quote
// (or the line's end); any other runs to the next comma or the line's end, trailing blanks dropped.
std::string textItem(std::string_view line);
// Number item: ends at a blank, a comma or the line's end; the number-from-text rule.
double numberItem(std::string_view line);

// The largest drop file the door reads (a DropFileFault beyond it).
constexpr int64_t kLargestDropFile = 65536;

// A text drop file as read: every line without its line end (CR LF, lone CR or lone LF).
class DropLines {
  public:
    static DropLines read(const std::string& path);

    const std::string& path() const { return path_; }
    int count() const { return static_cast<int>(lines_.size()); }
    // Line n (from 1); a DropFileFault when the file ends before it. `what` names the field.
    const std::string& whole(int n, std::string_view what) const;
    std::string item(int n, std::string_view what) const { return textItem(whole(n, what)); }
    double number(int n, std::string_view what) const { return numberItem(whole(n, what)); }
    int16_t int16(int n, std::string_view what) const;
    int32_t int32(int n, std::string_view what) const;
    // A number a format that is written by programs alone must hold (DOOR32.SYS): its item must
    // be a number (sign, digits, point, exponent), else a DropFileFault naming the line.
    double strictNumber(int n, std::string_view what) const;
    int32_t strictInt32(int n, std::string_view what) const;
    // A port line ("COM1:"): the digit at `at`, else a DropFileFault naming the line.
    float portDigit(int n, std::string_view what, std::size_t at) const;

    // A text field given back to the BBS: the door's value as its field holds it; but when the
    // door left the field as read and the field could not hold the BBS's line (a value longer
    // than the field, a line with more than its item), the BBS's line as it wrote it.
    template <std::size_t N>
    std::string keptItem(int n, std::string_view what, const FixedText<N>& value) const {
        return keptText(whole(n, what), item(n, what), value.str(), N);
    }
    template <std::size_t N>
    std::string keptWhole(int n, std::string_view what, const FixedText<N>& value) const {
        return keptText(whole(n, what), whole(n, what), value.str(), N);
    }
    // A number given back to the BBS unchanged: `numberLine` (the number as a number line) where
    // the BBS wrote line n as number text, else the line as the BBS wrote it (38400BPS, an empty
    // line), so the BBS reads back its own way of writing it.
    std::string keptNumberLine(int n, std::string_view what, const std::string& numberLine) const;
    // Fails unless the file has at least n lines (the first missing one is named).
    void require(int n, std::string_view what) const { whole(n, what); }

  private:
    static std::string keptText(const std::string& line, const std::string& asRead,
                                const std::string& value, std::size_t width);

    std::string path_;
    std::vector<std::string> lines_;
};

// Number text as the strict fields take it: a sign, digits with at most one point (one digit at
// least), then an optional E or D exponent; nothing before or after.
bool isNumberText(std::string_view text);

// Whole-number fields: rounded to the nearest integer (halves to even); a value outside the
// type's range is a DropFileFault naming `where` (for example "line 16 (times on)").
int16_t toInt16(double value, const std::string& path, std::string_view where);
int32_t toInt32(double value, const std::string& path, std::string_view where);

// Whether the bytes begin as the host's user, password or group list does (name:x:1000:...):
// such a file, named as a drop file by mistake, is never read as a caller nor written back.
bool isAccountList(std::string_view bytes);

// A binary drop file whole; a DropFileFault when it is shorter than `minimum` bytes.
std::string readDropBytes(const std::string& path, int minimum);

// Replaces the file at `path` with `bytes` (util/replacefile.h): written under its side name
// (DOOR.SYS -> DOOR.SY$) beside the file a link names, committed, then renamed over it, so the
// BBS finds either its own file or the whole new one; rewritten in place where no side file can
// be made, with the room for it taken first. The host's terminating signals wait until it is
// done. A DropFileFault when it fails, or when the new file would be over kLargestDropFile (the
// BBS's file is then left as it was, unless the fault says it was rewritten in part).
void replaceDropFile(const std::string& path, const std::string& bytes);

// The character at index i of a text as a one-character text (empty past its end).
std::string characterAt(std::string_view text, std::size_t i);

// Text lines of a write-back: the text and CR LF.
void appendLine(std::string& out, const std::string& text);

// Little-endian fields of a binary record.
int16_t getInt16(const std::string& record, int offset);
int32_t getInt32(const std::string& record, int offset);
float getFloat(const std::string& record, int offset);
void putInt16(std::string& record, int offset, int16_t value);
void putInt32(std::string& record, int offset, int32_t value);
void putFloat(std::string& record, int offset, float value);

}  // namespace lk
