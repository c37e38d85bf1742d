#pragma once
// How the drop-file readers and write-backs reach their files: a text drop file is taken whole,
// line by line, and each field is read from its own line (an item, a number item or the whole
// line), so a stray comma or a short line never shifts a field onto the line of another. A file
// that lacks a line, or an integer that does not fit its field, is a DropFileFault naming the
// file and the line. A write-back replaces the file whole: written beside it, then renamed over it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "door/FixedText.h"
#include "util/replacefile.h"

namespace lk {

class DropFileFault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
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
    // A number the call cannot do without (a speed, the minutes, the security level): its item
    // must be a number (sign, digits, point, exponent), else a DropFileFault naming the line, so
    // a text file named by mistake is never taken for a caller.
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

// A binary drop file whole; a DropFileFault when it is shorter than `minimum` bytes.
std::string readDropBytes(const std::string& path, int minimum);

// Replaces the file at `path` with `bytes` (util/replacefile.h): written under its side name
// (DOOR.SYS -> DOOR.SY$) beside the file a link names, committed, then renamed over it, so the
// BBS finds either its own file or the whole new one; rewritten in place where no side file can
// be made. A DropFileFault when it fails (the BBS's file is then left as it was).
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
