#include "door/dropfile_io.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/runtime/basic_file.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/number_text.h"
#include "util/fileguard.h"

namespace lk {

namespace {

bool isLeadingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

std::string_view skipLeading(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && isLeadingSpace(line[i])) ++i;
    return line.substr(i);
}

std::string lineName(int n, std::string_view what) {
    return "line " + std::to_string(n) + " (" + std::string(what) + ")";
}

std::string dropFileNamed(const std::string& path) {
    return "Drop file ( " + path + " )";
}

// A drop file is a few hundred bytes, a long DOOR.SYS a few kilobytes: anything past 64 KB is no
// drop file (a log or a disk image named by mistake), and is refused before it is read.
void requireDropFileSize(int number, const std::string& path) {
    // A file of exactly 65536 bytes still passes; this bound also lets readDropBytes narrow the
    // length to int without loss.
    const int64_t length = pc::files::lengthOf(number);
    if (length > kLargestDropFile) {
        throw DropFileFault(dropFileNamed(path) + " is " + std::to_string(length) +
                            " bytes long: no drop file is over " +
                            std::to_string(kLargestDropFile) + " bytes");
    }
}

// A file that begins as the host's user list does is refused before any field is read: under the
// number rule every field of it would read as something, and the write-back would rewrite it.
void refuseAccountList(std::string_view bytes, const std::string& path) {
    if (isAccountList(bytes)) {
        throw DropFileFault(dropFileNamed(path) +
                            " line 1 is a line of the host's user or group list "
                            "(name:password:number:...), not of a drop file");
    }
}

}  // namespace

bool isAccountList(std::string_view bytes) {
    // name:password:number:... (passwd, group and shadow lines all begin so): a name that
    // begins with a letter and holds no blank, the third field digits. No drop file's first line
    // (a port, a board's or a caller's name, PCBOARD.SYS's switches) has that shape.
    // Taken as an item too (blanks and an opening quote passed over), so a caller's name read
    // from it and written back as line 1 is refused no later than the file it came from.
    std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!line.empty() && line.front() == '"') line.remove_prefix(1);
    std::string_view fields[3];
    for (std::string_view& field : fields) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return false;
        field = line.substr(0, colon);
        line.remove_prefix(colon + 1);
    }
    const std::string_view name = fields[0];
    const bool letter =
        !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
    if (!letter || name.find_first_of(" \t") != std::string_view::npos) return false;
    if (fields[2].empty()) return false;
    for (char c : fields[2])
        if (c < '0' || c > '9') return false;
    return true;
}

std::string textItem(std::string_view line) {
    std::string_view rest = skipLeading(line);
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        // With no closing quote, find gives npos and substr takes the rest of the line. A comma
        // inside quotes belongs to the item: "Reno, NV",5 gives Reno, NV.
        return std::string(rest.substr(0, rest.find('"')));
    }
    std::string_view item = rest.substr(0, rest.find(','));
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    return std::string(item);
}

double numberItem(std::string_view line) {
    std::string_view rest = skipLeading(line);
    // Leading blanks must go first, or the search would stop at once and leave an empty item.
    // "2400 BAUD,N,8,1" yields the text 2400.
    return pc::numberFromText(rest.substr(0, rest.find_first_of(" ,")));
}

DropLines DropLines::read(const std::string& path) {
    DropLines file;
    file.path_ = path;
    OpenedFile in(path, pc::FileMode::Input);
    requireDropFileSize(in.number(), path);
    while (!pc::files::eof(in.number())) file.lines_.push_back(pc::files::lineInput(in.number()));
    if (!file.lines_.empty()) refuseAccountList(file.lines_.front(), path);
    return file;
}

// The reference points into this object's own lines, so it is good only as long as the DropLines
// lives.
const std::string& DropLines::whole(int n, std::string_view what) const {
    if (n < 1 || n > count()) {
        throw DropFileFault(dropFileNamed(path_) + " ends after line " + std::to_string(count()) +
                            ": " + lineName(n, what) + " is missing");
    }
    return lines_[static_cast<std::size_t>(n - 1)];
}

int16_t DropLines::int16(int n, std::string_view what) const {
    return toInt16(number(n, what), path_, lineName(n, what));
}

int32_t DropLines::int32(int n, std::string_view what) const {
    return toInt32(number(n, what), path_, lineName(n, what));
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool isNumberText(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        if (isDigit(t[i]))
            digits = true;
        else if (t[i] == '.' && !point)
            point = true;
        else
            break;
    }
    // A sign or a point alone is no number: "-" and "." fail here, while "5." and ".5" pass.
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        // An exponent letter needs at least one digit after its optional sign: "1E+3" passes, "1E"
        // and "1E+" do not.
        if (i == t.size() || !isDigit(t[i])) return false;
        while (i < t.size() && isDigit(t[i])) ++i;
    }
    return i == t.size();
}

namespace {

std::string_view withoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

template <typename Int>
Int toInteger(double value, const std::string& path, std::string_view where, const char* kind) {
    // Rounding comes before the range check, so for 16 bits 32767.4 becomes 32767 and fits, while
    // 32767.5 becomes 32768 and is refused.
    const double rounded = std::nearbyint(value);
    constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<Int>::max());
    // Written as a negated "in range" test so that a NaN, which fails both comparisons, is refused
    // too. The cast below is undefined for a value outside the type.
    if (!(rounded >= low && rounded <= high)) {
        // The value is shown as a number, never as the file's raw bytes.
        throw DropFileFault(dropFileNamed(path) + " " + std::string(where) + ": " +
                            pc::numberText(value) + " does not fit a " + kind + " number");
    }
    return static_cast<Int>(rounded);
}

}  // namespace

int16_t toInt16(double value, const std::string& path, std::string_view where) {
    return toInteger<int16_t>(value, path, where, "16-bit");
}

int32_t toInt32(double value, const std::string& path, std::string_view where) {
    return toInteger<int32_t>(value, path, where, "32-bit");
}

double DropLines::strictNumber(int n, std::string_view what) const {
    std::string_view rest = skipLeading(whole(n, what));
    // A tab does not end the item, so one left after the digits is trimmed here; otherwise "30"
    // followed by a tab would be refused. An empty line leaves empty text, which isNumberText
    // rejects.
    rest = withoutTrailingBlanks(rest.substr(0, rest.find_first_of(" ,")));
    if (!isNumberText(rest)) {
        // The line is named, never shown: it may be any bytes.
        throw DropFileFault(dropFileNamed(path_) + " " + lineName(n, what) + " is not a number");
    }
    return pc::numberFromText(rest);
}

int32_t DropLines::strictInt32(int n, std::string_view what) const {
    return toInt32(strictNumber(n, what), path_, lineName(n, what));
}

std::string DropLines::keptNumberLine(int n, std::string_view what,
                                      const std::string& numberLine) const {
    const std::string& line = whole(n, what);
    std::string_view rest = skipLeading(line);
    rest = withoutTrailingBlanks(rest.substr(0, rest.find_first_of(" ,")));
    return isNumberText(rest) ? numberLine : line + "\r\n";
}

float DropLines::portDigit(int n, std::string_view what, std::size_t at) const {
    const std::string port = item(n, what);
    // The index counts from the item's first character, after leading blanks are skipped: with at
    // = 3, "COM2:" gives 2.
    if (at >= port.size() || !isDigit(port[at])) {
        throw DropFileFault(dropFileNamed(path_) + " " + lineName(n, what) +
                            " names no port (COM0 to COM9)");
    }
    return static_cast<float>(port[at] - '0');
}

std::string DropLines::keptText(const std::string& line, const std::string& asRead,
                                const std::string& value, std::size_t width) {
    // Rebuilds what the field held just after reading, cut or padded to its width, so that a
    // difference from the value means the door changed it.
    std::string held = asRead.substr(0, width);
    held.resize(width, ' ');
    if (value != held) return value;  // the door changed it
    // With width 5, "Boston" was held as "Bosto": the trimmed texts differ, so the BBS's full line
    // goes back. "Reno" matches apart from padding, so the padded value is returned.
    return withoutTrailingBlanks(line) == withoutTrailingBlanks(value) ? value : line;
}

std::string readDropBytes(const std::string& path, int minimum) {
    OpenedFile in(path, pc::FileMode::Binary);
    requireDropFileSize(in.number(), path);
    const int64_t length = pc::files::lengthOf(in.number());
    if (length < minimum) {
        throw DropFileFault(dropFileNamed(path) + " is " + std::to_string(length) +
                            " bytes long: its record needs " + std::to_string(minimum));
    }
    std::string bytes = pc::files::getBytes(in.number(), 1, static_cast<int>(length));
    refuseAccountList(bytes, path);
    return bytes;
}

void replaceDropFile(const std::string& path, const std::string& bytes) {
    // The reader's limit holds for what the door gives back too (lines ended CR LF, fields at
    // their width can make a file of 61 KB grow past it): a file the next start would refuse is
    // not written.
    if (static_cast<int64_t>(bytes.size()) > kLargestDropFile) {
        throw DropFileFault(
            dropFileNamed(path) + " not replaced: it would be " + std::to_string(bytes.size()) +
            " bytes long, and no drop file is over " + std::to_string(kLargestDropFile) + " bytes");
    }
    // The BBS reads the file back only when the door has ended: where no side file can be made
    // beside it, rewriting it in place still gives the BBS the time used.
    ReplaceOptions options;
    options.rewriteInPlace = true;
    options.commitBeforeRename = true;
    options.holdSignals = true;
    try {
        ReplacementFile file(path, options);
        try {
            file.write(bytes);
            file.commit();
        } catch (const pc::FileError& error) {
            if (!file.changedInPlace()) throw;
            throw DropFileFault(
                dropFileNamed(path) +
                    " was being rewritten in place when this failed: " + error.what(),
                true);
        }
    } catch (const pc::FileError& error) {
        throw DropFileFault(dropFileNamed(path) + " not replaced: " + error.what());
    }
}

// An index past the end gives empty text instead of a fault, so a caller can probe a fixed place
// in a line of unknown length.
std::string characterAt(std::string_view text, std::size_t i) {
    return i < text.size() ? std::string(1, text[i]) : std::string();
}

void appendLine(std::string& out, const std::string& text) {
    out += text;
    out += "\r\n";
}

// The bytes are read as unsigned, since a signed char of 0x80 or more would spread its sign over
// the high byte. Bytes 2C 01 give 300, FF FF give -1. The caller must keep offset + 1 inside the
// record.
int16_t getInt16(const std::string& record, int offset) {
    const auto* b = reinterpret_cast<const unsigned char*>(record.data() + offset);
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

int32_t getInt32(const std::string& record, int offset) {
    const auto* b = reinterpret_cast<const unsigned char*>(record.data() + offset);
    // Each byte is widened to unsigned 32 bits before its shift, so a high bit in the last byte
    // never shifts into the sign of an int.
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) |
                                (static_cast<uint32_t>(b[3]) << 24));
}

float getFloat(const std::string& record, int offset) {
    // The four bytes are reinterpreted as a float's bit pattern, not converted from an integer
    // value: 00 00 80 3F is 1.0.
    return std::bit_cast<float>(static_cast<uint32_t>(getInt32(record, offset)));
}

// Overwrites two existing bytes and never lengthens the record, so both must already be there.
void putInt16(std::string& record, int offset, int16_t value) {
    const auto v = static_cast<uint16_t>(value);
    record[offset] = static_cast<char>(v & 0xFF);
    record[offset + 1] = static_cast<char>(v >> 8);
}

void putInt32(std::string& record, int offset, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putFloat(std::string& record, int offset, float value) {
    putInt32(record, offset, static_cast<int32_t>(std::bit_cast<uint32_t>(value)));
}

}  // namespace lk
