#include "platform/dos/spelling_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pc {

void lowerAsciiInto(const char* from, size_t n, char* to) {
    if (n < 8) {
        for (size_t i = 0; i < n; ++i) to[i] = lowerAsciiChar(from[i]);
        return;
    }
    // Eight letters at a time: a byte in 'A'..'Z' gets its 0x20 bit, every other byte (those
    // of 0x80 and above too) stays as it is.
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const auto word = [&](size_t at) {
        uint64_t x;
        std::memcpy(&x, from + at, 8);
        const uint64_t seven = x & ~kHigh;
        const uint64_t atLeastA = seven + (0x80 - 'A') * kOnes;
        const uint64_t aboveZ = seven + (0x80 - 'Z' - 1) * kOnes;
        x |= (atLeastA & ~aboveZ & ~x & kHigh) >> 2;
        std::memcpy(to + at, &x, 8);
    };
    for (size_t i = 0; i + 8 < n; i += 8) word(i);
    word(n - 8);  // the last eight, overlapping the word before: lowered twice is lowered once
}

std::string lowerAscii(std::string s) {
    lowerAsciiInto(s.data(), s.size(), s.data());
    return s;
}

// A name of a directory is mostly short: hashed eight bytes at a time (the last eight overlapping
// the word before), each word multiplied in.
uint64_t SpellingTable::hashOf(std::string_view name) {
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ name.size();
    const auto mix = [&h](uint64_t word) {
        h = (h ^ word) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
    };
    const char* p = name.data();
    const size_t n = name.size();
    if (n < 8) {
        uint64_t word = 0;
        for (size_t i = 0; i < n; ++i)
            word |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
        mix(word);
    } else {
        uint64_t word;
        for (size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&word, p + i, 8);
            mix(word);
        }
        std::memcpy(&word, p + n - 8, 8);
        mix(word);
    }
    return h ^ (h >> 29);
}

namespace {

// Whether `name` lowered is `lowerName`.
bool lowersTo(const std::string& name, std::string_view lowerName) {
    if (name.size() != lowerName.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (lowerAsciiChar(name[i]) != lowerName[i]) return false;
    return true;
}

}  // namespace

size_t SpellingTable::probe(std::string_view lowerName, uint64_t hash) const {
    const size_t mask = words_.size() - 1;
    const uint64_t top = hash >> 32;
    for (size_t i = home(hash);; i = (i + 1) & mask) {
        const uint64_t word = words_[i];
        if (word == kEmpty ||
            ((word >> 32) == top && lowersTo(entries_[entryOf(word)].first, lowerName)))
            return i;
    }
}

size_t SpellingTable::slotOf(uint32_t hashTop, size_t entry) const {
    const size_t mask = words_.size() - 1;
    const uint64_t word = wordOf(hashTop, entry);
    size_t i = home(word);
    while (words_[i] != word) i = (i + 1) & mask;
    return i;
}

const std::string* SpellingTable::find(std::string_view lowerName) const {
    if (entries_.empty()) return nullptr;
    const uint64_t word = words_[probe(lowerName, hashOf(lowerName))];
    return word == kEmpty ? nullptr : &entries_[entryOf(word)].first;
}

void SpellingTable::grow() {
    const size_t capacity = words_.empty() ? 16 : words_.size() * 2;
    std::vector<uint64_t> words(capacity, kEmpty);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    for (const uint64_t word : words_) {
        if (word == kEmpty) continue;
        size_t to = home(word);
        while (words[to] != kEmpty) to = (to + 1) & (capacity - 1);
        words[to] = word;
    }
    words_ = std::move(words);
}

void SpellingTable::add(const std::string& name) {
    const LowerName lower(name);
    const uint64_t hash = hashOf(lower.view());
    size_t i = 0;
    if (!words_.empty()) {
        i = probe(lower.view(), hash);
        if (words_[i] != kEmpty) {
            Spellings& s = entries_[entryOf(words_[i])];
            if (name == s.first ||
                std::find(s.others.begin(), s.others.end(), name) != s.others.end())
                return;
            s.others.push_back(name);
            if (name < s.first) std::swap(s.first, s.others.back());
            return;
        }
    }
    if ((entries_.size() + 1) * 4 > words_.size() * 3) {
        grow();
        i = probe(lower.view(), hash);
    }
    const uint32_t top = static_cast<uint32_t>(hash >> 32);
    words_[i] = wordOf(top, entries_.size());
    entries_.push_back({name, {}, top});
}

void SpellingTable::eraseSlot(size_t hole) {
    // Each word after the hole, up to the next empty slot, moves back into it when the hole
    // lies on the way from the word's home to it: every key stays reachable from its home with
    // no empty slot between.
    const size_t mask = words_.size() - 1;
    for (size_t next = (hole + 1) & mask; words_[next] != kEmpty; next = (next + 1) & mask) {
        if (((next - home(words_[next])) & mask) < ((next - hole) & mask)) continue;
        words_[hole] = words_[next];
        hole = next;
    }
    words_[hole] = kEmpty;
}

void SpellingTable::erase(const std::string& name) {
    if (entries_.empty()) return;
    const LowerName lower(name);
    const size_t slot = probe(lower.view(), hashOf(lower.view()));
    if (words_[slot] == kEmpty) return;
    const size_t entry = entryOf(words_[slot]);
    Spellings& s = entries_[entry];
    if (name != s.first) {
        auto at = std::find(s.others.begin(), s.others.end(), name);
        if (at != s.others.end()) s.others.erase(at);
        return;
    }
    if (!s.others.empty()) {
        // Another name of the same letters remains: the first of them in order stands for it.
        auto least = std::min_element(s.others.begin(), s.others.end());
        s.first = std::move(*least);
        s.others.erase(least);
        return;
    }
    eraseSlot(slot);
    // The last entry fills the gap (mostly it is the one erased: a side name renamed away).
    const size_t last = entries_.size() - 1;
    if (entry != last) {
        words_[slotOf(entries_[last].hashTop, last)] = wordOf(entries_[last].hashTop, entry);
        s = std::move(entries_[last]);
    }
    entries_.pop_back();
}

void SpellingTable::clear() {
    std::fill(words_.begin(), words_.end(), kEmpty);
    entries_.clear();
}

}  // namespace pc
