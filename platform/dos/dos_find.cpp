// Directory search (4Eh/4Fh) and the wildcard rules of DOS names. A pattern's name and extension
// are matched separately: "?" takes one character or none at the end of its part, "*" takes the
// rest of its part, so "case*.*" finds every name that begins with "case", "*.*" finds
// everything and "*" only names without an extension. Host names are matched in full, split at
// their last dot.
//
// Attributes as DOS matches them: normal files always; hidden, system and directory entries only
// when the search asks for them; the volume label when asked (alone when only it is asked for).
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_records.h"
#include "platform/pc/machine.h"

namespace pc {

using namespace pc::dos;

namespace {

constexpr size_t kSearchesKept = 32;

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matchPart(std::string_view pattern, std::string_view name) {
    size_t i = 0;
    for (char c : pattern) {
        if (c == '*') return true;
        if (c == '?') {
            if (i < name.size()) ++i;
            continue;
        }
        if (i >= name.size() || lower(c) != lower(name[i])) return false;
        ++i;
    }
    return i == name.size();
}

void splitExtension(std::string_view s, std::string_view& base, std::string_view& ext) {
    size_t dot = s.rfind('.');
    if (dot == std::string_view::npos) {
        base = s;
        ext = {};
    } else {
        base = s.substr(0, dot);
        ext = s.substr(dot + 1);
    }
}

// A pattern split once, for matching a whole directory against it.
class Wildcard {
  public:
    explicit Wildcard(std::string_view pattern) { splitExtension(pattern, base_, ext_); }
    bool matches(std::string_view name) const {
        std::string_view nb, ne;
        splitExtension(name, nb, ne);
        return matchPart(base_, nb) && matchPart(ext_, ne);
    }

  private:
    std::string_view base_, ext_;
};

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    return Wildcard(pattern).matches(name);
}

bool wanted(uint8_t entry, uint8_t searched) {
    const uint8_t special = kAttrHidden | kAttrSystem | kAttrDirectory;
    return (entry & special & ~searched) == 0;
}

}  // namespace

uint16_t Dos::startSearch(const std::string& pattern, uint8_t attributes, Search& s) {
    std::string p = pattern;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.size() >= 2 && p[1] == ':') p.erase(0, 2);
    while (!p.empty() && p.back() == ' ') p.pop_back();
    size_t slash = p.rfind('/');
    std::string dirPart = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
    if (last.empty()) return kNoMoreFiles;
    for (unsigned char c : last)
        if (c < 0x20 || c == '/' || c == '"' || c == '<' || c == '>' || c == '|' || c == ':')
            return kPathNotFound;

    std::string dir = names_.workingDirectory().empty() ? "/" : names_.workingDirectory();
    if (!dirPart.empty()) {
        if (dirPart == "/") {
            dir.assign(1, '/');
        } else {
            const NameResolver::Resolved found = resolveAfresh(dirPart, dir);
            if (found.error) return found.error;
            struct stat st {};
            if (!found.exists || names_.statAt(dir, st) != 0 || !S_ISDIR(st.st_mode))
                return kPathNotFound;
        }
    }
    s.dir = dir;
    const std::string anEntry = joinHostPath(dir, "-");
    const AtPath entryAt = names_.at(anEntry);
    s.dirFd = entryAt.dirFd;
    s.prefix.assign(entryAt.name, std::strlen(entryAt.name) - 1);
    s.attributes = attributes;
    s.names.clear();
    s.label = (attributes & kAttrVolume) && !volumeLabel_.empty() &&
              names_.isWorkingDirectory(dir) && wildcardMatch(last, volumeLabel_);
    if (attributes == kAttrVolume) return 0;  // the label alone

    auto index = [&]() -> DirIndex& {
        DirIndex* i = &names_.indexFor(dir);
        if (i->racy) {
            i = &names_.indexFor(dir, true);
            i->racy = false;
        }
        return *i;
    };
    const bool wild = last.find_first_of("*?") != std::string::npos;
    if (!wild) {
        // "NEWSG." names NEWSG, as it does for an open.
        if (last.find_first_not_of('.') != std::string::npos)
            while (last.back() == '.') last.pop_back();
        // One name: exact first, then in any case.
        struct stat st {};
        if (names_.statAt(joinHostPath(dir, last), st) == 0)
            s.names.push_back(last);
        else if (const std::string* hit = index().find(lowerAscii(last)))
            s.names.push_back(*hit);
        return 0;
    }
    const Wildcard wildcard(last);
    s.names = index().sortedNames([&](const std::string& name) {
        return name.size() <= dosrecords::kLongestFoundName && wildcard.matches(name);
    });
    return 0;
}

uint16_t Dos::matchPattern(const std::string& pattern, uint8_t attributes,
                           std::vector<FoundEntry>& found) {
    Search s;
    if (uint16_t err = startSearch(pattern, attributes, s)) return err;
    for (const std::string& name : s.names) {
        FoundEntry entry{joinHostPath(s.dir, name), {}};
        if (names_.statAt(entry.path, entry.linkStat, false) != 0) continue;
        // A link counts as what it names (and not at all when that is gone).
        struct stat st = entry.linkStat;
        if (S_ISLNK(st.st_mode) && names_.statAt(entry.path, st) != 0) continue;
        if (wanted(attributesOf(entry.path, st), attributes)) found.push_back(std::move(entry));
    }
    return 0;
}

bool Dos::fillDta(uint32_t id, Search& s, uint32_t position) {
    dosrecords::SearchState state;
    for (;; ++position) {
        if (s.label && position == 0) {
            dosrecords::setSearchState(state, id, position + 1);
            dosrecords::writeDta(machine_.memory(), dta_.segment, dta_.offset,
                                 {state, kAttrVolume, 0, 0, 0, volumeLabel_});
            return true;
        }
        size_t i = position - (s.label ? 1 : 0);
        if (i >= s.names.size()) return false;
        const std::string& name = s.names[i];
        const char* entry = name.c_str();
        if (!s.prefix.empty()) {
            s.path.assign(s.prefix).append(name);
            entry = s.path.c_str();
        }
        // Its lstat first: for anything but a link it is its stat too, and a delete of the
        // name in the next call may use it (just_now.h).
        struct stat st;
        if (::fstatat(s.dirFd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        const bool link = S_ISLNK(st.st_mode);
        if (link && ::fstatat(s.dirFd, entry, &st, 0) != 0) continue;  // a link to nothing
        const uint8_t attributes = attributesOf(name, st);
        if (!wanted(attributes, s.attributes)) continue;
        justNow_.forgetFound();
        if (!link) justNow_.found(s.dir, name, st);
        uint16_t date = 0, time = 0;
        packDosTime(st.st_mtime, date, time);
        const uint32_t size =
            st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(st.st_size);
        dosrecords::setSearchState(state, id, position + 1);
        dosrecords::writeDta(machine_.memory(), dta_.segment, dta_.offset,
                             {state, attributes, time, date, size, name});
        return true;
    }
}

void Dos::findFirst(Regs& r) {
    const std::string pattern = readAsciiz(r.ds, r.dx);
    auto search = std::make_unique<Search>();
    if (uint16_t err = startSearch(pattern, static_cast<uint8_t>(r.cx), *search))
        return lastError_ = err, r.fail(err);
    const uint32_t id = nextSearchId_++;
    if (!fillDta(id, *search, 0)) {
        const uint16_t err =
            pattern.find_first_of("*?") != std::string::npos ? kNoMoreFiles : kFileNotFound;
        return lastError_ = err, r.fail(err);
    }
    // A program may leave a search unfinished: only the latest few are kept.
    if (searches_.size() >= kSearchesKept) searches_.erase(searches_.begin());
    searches_[id] = std::move(search);
    r.succeed();
}

void Dos::findNext(Regs& r) {
    uint32_t id = 0, position = 0;
    dosrecords::searchState(machine_.memory(), dta_.segment, dta_.offset, id, position);
    auto it = searches_.find(id);
    if (it == searches_.end() || !fillDta(id, *it->second, position)) {
        if (it != searches_.end()) searches_.erase(it);
        return lastError_ = kNoMoreFiles, r.fail(kNoMoreFiles);
    }
    r.succeed();
}

}  // namespace pc
