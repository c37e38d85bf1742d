// Makes the manual page from the usage text that --help prints, so the two never tell different
// stories. The usage text's layout is the input format:
//   "Usage: NAME ARGS" and "  or:  NAME ARGS"    the synopsis
//   text at column 0 before the first heading    the description (blank lines part paragraphs)
//   "Heading:" at column 0                      a section (its name in capitals)
//   "  TERM" + blanks + text from column 20      an entry; a TERM alone on its line takes the
//                                               text of the lines that follow
//   20 blanks + text                             more text of the entry above
//   any other text                               a paragraph of the section
// Usage: usage2man USAGE_TXT OUT_MAN PROGRAM VERSION SUMMARY DATE
// DATE (YYYY-MM-DD) is the release's, from the changelog, so the same source makes the same page.
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kTextColumn = 20;

// roff: a backslash is \e, a hyphen is a minus (option dashes), a line must not start a request.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isHeading(const std::string& line) {
    if (line.size() < 2 || line.back() != ':' || !std::isupper(static_cast<unsigned char>(line[0])))
        return false;
    for (char c : line.substr(0, line.size() - 1))
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != ' ') return false;
    return true;
}

bool isContinuation(const std::string& line) {
    return line.size() > kTextColumn && line.find_first_not_of(' ') == kTextColumn;
}

// "  TERM   text" with the text at column 20.
bool isEntryWithText(const std::string& line) {
    return line.size() > kTextColumn && line.compare(0, 2, "  ") == 0 && line[2] != ' ' &&
           line.compare(kTextColumn - 2, 2, "  ") == 0 && line[kTextColumn] != ' ';
}

bool isEntryAlone(const std::string& line, const std::string* next) {
    return line.compare(0, 2, "  ") == 0 && line.size() > 2 && line[2] != ' ' && next &&
           isContinuation(*next);
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void synopsisLine(std::ostream& out, const std::string& rest, const std::string& program,
                  bool first) {
    std::string args = trimmed(rest);
    if (args.compare(0, program.size(), program) == 0) args = trimmed(args.substr(program.size()));
    if (!first) out << ".br\n";
    out << ".B " << program << "\n" << escaped(args) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: usage2man USAGE_TXT OUT_MAN PROGRAM VERSION SUMMARY DATE\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "usage2man: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string program = argv[3];
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    std::ostringstream out;
    out << ".TH " << upper(program) << " 1 \"" << argv[6] << "\" \"" << program << " " << argv[4]
        << "\" \"User Commands\"\n";
    out << ".SH NAME\n" << program << " \\- " << escaped(argv[5]) << "\n";
    out << ".SH SYNOPSIS\n";
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.compare(0, 6, "Usage:") == 0)
            synopsisLine(out, line.substr(6), program, i == 0);
        else if (trimmed(line).compare(0, 3, "or:") == 0)
            synopsisLine(out, trimmed(line).substr(3), program, false);
        else
            break;
    }
    out << ".SH DESCRIPTION\n";
    bool inParagraph = true;  // the description starts right after its heading
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string* next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
        if (trimmed(line).empty()) {
            inParagraph = false;
        } else if (isHeading(line)) {
            out << ".SH " << upper(line.substr(0, line.size() - 1)) << "\n";
            inParagraph = true;
        } else if (isContinuation(line)) {
            out << escaped(trimmed(line)) << "\n";
        } else if (isEntryWithText(line)) {
            out << ".TP\n\\fB" << escaped(trimmed(line.substr(0, kTextColumn))) << "\\fR\n"
                << escaped(trimmed(line.substr(kTextColumn))) << "\n";
            inParagraph = false;
        } else if (isEntryAlone(line, next)) {
            out << ".TP\n\\fB" << escaped(trimmed(line)) << "\\fR\n";
            inParagraph = false;
        } else {
            if (!inParagraph) out << ".PP\n";
            out << escaped(trimmed(line)) << "\n";
            inParagraph = true;
        }
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::cerr << "usage2man: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
