/*
 * Builds the sample drop files in memory as strings, without touching the disk. The text formats
 * start from a fixed list of lines, replace those a test names and join them with CR LF; the
 * PCBOARD.SYS formats start from a blank 128-byte record and write fields at byte offsets. Tests
 * pass the result to the drop-file world, which writes it out.
 */
#pragma once
// Drop files as the tests' BBS writes them: one caller per format, with lines or fields that a
// test changes to make its case.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/DropFileLines.h"

namespace dropsamples {

using droplines::doorSysLines;
using droplines::Lines;
using droplines::withChanges;

inline std::string doorSys(const Lines& changes = {}) {
    return droplines::crlf(doorSysLines(changes));
}

inline std::vector<std::string> dorinfoLines(const Lines& changes = {}) {
    // Changes count lines from 1, so {5, "0 BAUD,N,8,1"} replaces the speed line, the fifth entry
    // here. Adding or removing an entry would shift the line numbers used in the tests.
    return withChanges({"GRAVE BBS", "SAM", "SYSOP", "COM1", "2400 BAUD,N,8,1", "0", "JANE", "DOE",
                        "Salem, OR", "1", "50", "45"},
                       changes);
}
inline std::string dorinfo(const Lines& changes = {}) {
    return droplines::crlf(dorinfoLines(changes));
}

inline std::vector<std::string> callInfoLines(const Lines& changes = {}) {
    // Several fillers spell out their own line number, such as "ELEVEN" and "TWENTYONE", so a
    // reader that is a line off shows it in the failure.
    return withChanges({"JOHN DOE",
                        "3",
                        "Portland, ME",
                        "30",
                        "55",
                        "COLOR",
                        "PASSWD",
                        "12",
                        "1",
                        "14:05",
                        "ELEVEN",
                        "4",
                        "0",
                        "0",
                        "2048",
                        "100",
                        "207-555-0100",
                        "01-10-26",
                        "EXPERT",
                        "Z",
                        "TWENTYONE",
                        "99",
                        "24",
                        "0",
                        "3",
                        "4",
                        "8",
                        "REMOTE",
                        "COM1",
                        "LINE 30",
                        "LINE 31"},
                       changes);
}
inline std::string callInfo(const Lines& changes = {}) {
    return droplines::crlf(callInfoLines(changes));
}

// A 128-byte PCBOARD.SYS record of blanks with fields written at their offsets.
class Record {
  public:
    // Parentheses matter here: braces would make a string of two characters instead of 128 blanks.
    Record() : bytes_(128, ' ') {}
    // Overwrites as many characters as the text has and leaves the rest of the field alone, so a
    // shorter value must bring its own blanks. The text must end within the 128 bytes, or the
    // record would grow.
    Record& text(int offset, const std::string& text) {
        bytes_.replace(static_cast<std::size_t>(offset), text.size(), text);
        return *this;
    }
    Record& int16(int offset, int16_t value) {
        // Copies the value's bytes in the machine's own order, which is low byte first on a PC.
        // There is no range check: the offset must be 126 or less.
        std::memcpy(&bytes_[static_cast<std::size_t>(offset)], &value, 2);
        return *this;
    }
    Record& int32(int offset, int32_t value) {
        std::memcpy(&bytes_[static_cast<std::size_t>(offset)], &value, 4);
        return *this;
    }
    Record& single(int offset, float value) {
        std::memcpy(&bytes_[static_cast<std::size_t>(offset)], &value, 4);
        return *this;
    }
    Record& byte(int offset, uint8_t value) {
        // Stores the raw value: node 3 is the byte 3, not the character "3" that text() would
        // write.
        bytes_[static_cast<std::size_t>(offset)] = static_cast<char>(value);
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// A PCB14 caller on COM1 at 2400, ANSI, both sysop flags clear.
inline Record pcb14() {
    Record r;
    r.text(0, "-1").text(2, " 0").text(4, "-1").text(6, " 0").text(11, "Y");
    r.text(13, " 2400").text(18, " 2400").text(40, "PASSWORD");
    r.int16(63, 500).text(84, "JOHN Q PUBLIC").int16(109, 45).byte(111, 3);
    r.int16(78, 7).int32(121, 12345).text(125, "1");
    return r;
}

// A PCB12 caller at 9600 with 30 minutes and a half left.
inline Record pcb12() {
    Record r;
    r.text(0, "-1").text(2, " 0").text(4, " 0").text(6, "-1").text(8, "  ");
    r.text(10, "9600").text(14, "MARY ANN JONES").text(56, "Y ").single(76, 1830.0f);
    return r;
}

}  // namespace dropsamples
