/*
 * Moves the process into the directory named along with the configuration file, while relative
 * drop-file paths keep pointing where they did. enterGameDirectory runs the steps: locateConfig
 * splits the name and finds the directory on the host, the process changes into it, and
 * dropFileFromStart rewrites the other arguments against the directory just left. An empty
 * directory from locateConfig means staying put, which counts as success.
 */
#include "app/gamedirectory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace gh {

namespace {

namespace fs = std::filesystem;

// Folds A to Z only, so other bytes must match exactly, whatever the locale.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameInAnyCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool hasDrive(const std::string& name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// The directory part named in any case, as DOS names are found: each part exactly if it is
// there, else the first entry that matches it in any case. Empty when a part is not there.
std::string existingDirectory(const std::string& hostPath) {
    std::error_code ec;
    if (fs::is_directory(hostPath, ec)) return hostPath;
    fs::path found = hostPath.starts_with('/') ? fs::path("/") : fs::path(".");
    for (const fs::path& part : fs::path(hostPath).relative_path()) {
        const fs::path exact = found / part;
        if (part == "." || part == ".." || fs::is_directory(exact, ec)) {
            found = exact;
            continue;
        }
        // If several directories differ only in case, the first one the host lists wins; a plain
        // file of that name is passed over.
        bool matched = false;
        for (fs::directory_iterator it(found, ec), end; !ec && it != end; it.increment(ec)) {
            if (sameInAnyCase(it->path().filename().string(), part.string()) &&
                it->is_directory(ec)) {
                found = it->path();
                matched = true;
                break;
            }
        }
        if (!matched) return {};
    }
    return found.string();
}

}  // namespace

ConfigLocation locateConfig(const std::string& configName) {
    // The drive letter is dropped: "C:\GAMES\GAME.CFG" becomes "/GAMES/GAME.CFG", split into
    // "/GAMES" and "GAME.CFG".
    std::string name = hasDrive(configName) ? configName.substr(2) : configName;
    for (char& c : name)
        if (c == '\\') c = '/';
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos || slash + 1 == name.size()) return {"", configName};
    // For a file directly under the root, the text before the slash is empty, so "/" is given
    // instead.
    const std::string dir = slash == 0 ? "/" : name.substr(0, slash);
    const std::string found = existingDirectory(dir);
    if (found.empty()) return {"", configName};
    return {found, name.substr(slash + 1)};
}

std::string dropFileFromStart(const std::string& argument, const std::string& startDirectory) {
    constexpr std::size_t kKey = 9;  // DROPFILE=
    if (argument.size() <= kKey || !sameInAnyCase(argument.substr(0, kKey), "DROPFILE="))
        return argument;
    // `at` moves past an opening quote and a drive letter, and both stay in front of the inserted
    // directory. From /bbs, DROPFILE=node1/door.sys becomes DROPFILE=/bbs/node1/door.sys.
    std::size_t at = kKey;
    if (argument[at] == '"') ++at;  // the path in quotes, as typed on DOS
    if (hasDrive(argument.substr(at))) at += 2;
    if (at >= argument.size() || argument[at] == '/' || argument[at] == '\\') return argument;
    const std::string base = startDirectory == "/" ? "" : startDirectory;
    return argument.substr(0, at) + base + "/" + argument.substr(at);
}

bool enterGameDirectory(std::vector<std::string>& arguments, std::string& why) {
    if (arguments.empty()) return true;
    const ConfigLocation where = locateConfig(arguments[0]);
    if (where.directory.empty()) return true;
    std::error_code ec;
    // Taken before the move, because afterwards the current directory is already the game's.
    const std::string start = fs::current_path(ec).string();
    if (ec) {
        why = "cannot tell the current directory: " + ec.message();
        return false;
    }
    if (::chdir(where.directory.c_str()) != 0) {
        why = "cannot enter " + where.directory + ": " + std::strerror(errno);
        return false;
    }
    // Arguments change only once the move has worked, so a failure leaves them as given.
    arguments[0] = where.fileName;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        arguments[i] = dropFileFromStart(arguments[i], start);
    return true;
}

}  // namespace gh
