#pragma once
// Drop files as lines of text: joined with CR LF and split again, changed line by line, and the
// DOOR.SYS and DOOR32.SYS callers the tests start from.
#include <map>
#include <string>
#include <vector>

namespace droplines {

// Lines joined with CR LF, each one ended.
inline std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

// The lines of CR LF text; a last line without its CR LF counts too.
inline std::vector<std::string> splitCrlf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// Line numbers (from 1) and their new text; a number past the end lengthens the file.
using Lines = std::map<int, std::string>;

inline std::vector<std::string> withChanges(std::vector<std::string> lines, const Lines& changes) {
    for (const auto& [n, text] : changes) {
        if (static_cast<std::size_t>(n) > lines.size()) lines.resize(static_cast<std::size_t>(n));
        lines[static_cast<std::size_t>(n - 1)] = text;
    }
    return lines;
}

// ALICE SMITH on COM2 at 9600, an hour left, with whatever lines a test changes.
inline std::vector<std::string> doorSysLines(const Lines& changes = {}) {
    return withChanges({"COM2:",
                        "9600",
                        "8",
                        "3",
                        "N",
                        "Y",
                        "N",
                        "Y",
                        "N",
                        "ALICE SMITH",
                        "Springfield, IL",
                        "555-123-4567",
                        "555-765-4321",
                        "SECRET",
                        "110",
                        "42",
                        "01-14-26",
                        "3600",
                        "60",
                        "GR",
                        "24",
                        "Y",
                        "1",
                        "2",
                        "12-31-26",
                        "17",
                        "Z",
                        "5",
                        "7",
                        "250",
                        "1000"},
                       changes);
}

// DOOR32.SYS: ALICE SMITH over telnet on descriptor 5 at 38400, ANSI, an hour left, node 3.
inline std::vector<std::string> door32Lines(const Lines& changes = {}) {
    return withChanges({"2", "5", "38400", "Lamplight BBS 2.1", "17", "Alice Smith", "Grave Digger",
                        "110", "60", "1", "3"},
                       changes);
}

}  // namespace droplines
