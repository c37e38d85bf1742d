#pragma once
// Shell commands from a test: what a command prints, and a word quoted for the shell.
#include <cstdio>
#include <string>

namespace testshell {

// Runs the command under /bin/sh and gives back its standard output.
inline std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// One shell word, single quotes inside it included.
inline std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace testshell
