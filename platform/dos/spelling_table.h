#pragma once
// Names by their letters in lower case, as DOS matches them: ASCII letters lowered, every other
// byte as it is; and the table of a directory's names by those letters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// 'A'..'Z' to 'a'..'z'; every other byte (those of 0x80 and above too) as it is.
inline char lowerAsciiChar(char c) {
    return static_cast<char>(c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0));
}
std::string lowerAscii(std::string s);
// The same into `to`, n bytes (from and to may be the same).
void lowerAsciiInto(const char* from, size_t n, char* to);

// Internal to each file that uses it, so that it is built in place where a name is lowered.
namespace {

// A name in lower case, on the stack for any name a directory can hold.
class LowerName {
  public:
    explicit LowerName(std::string_view name) {
        if (name.size() > sizeof(small_)) {
            long_ = lowerAscii(std::string(name));
            view_ = long_;
            return;
        }
        lowerAsciiInto(name.data(), name.size(), small_);
        view_ = std::string_view(small_, name.size());
    }
    LowerName(const LowerName&) = delete;
    LowerName& operator=(const LowerName&) = delete;
    std::string_view view() const { return view_; }

  private:
    char small_[256];
    std::string long_;
    std::string_view view_;
};

}  // namespace

// The names of a directory by their letters in lower case. Nearly every key has one name; when
// several differ only in case, the first in byte order stands for them all and the others are
// kept behind it. The entries lie side by side in the order they came (an erase moves the last
// into the gap), found through an open table of words (linear probing, a power-of-two capacity,
// filled to three quarters at most): each holds the top half of its key's hash and where the
// entry lies, so a lookup reads a dense array of words and touches an entry only where the
// hashes match, and a name added after the latest is written beside it. An erase shifts the
// words after it back: no tombstones pile up over a night of renames. The key is not stored:
// it is the first name lowered.
class SpellingTable {
  public:
    // The name that stands for `lowerName` (given in lower case), or null. It points into the
    // table: valid until the next add, erase or clear.
    const std::string* find(std::string_view lowerName) const;
    void add(const std::string& name);
    void erase(const std::string& name);
    void clear();
    size_t size() const { return entries_.size(); }
    // Every name, each spelling on its own, in no order.
    template <class Visit>
    void forEachName(Visit visit) const {
        for (const Spellings& s : entries_) {
            visit(s.first);
            for (const std::string& other : s.others) visit(other);
        }
    }

  private:
    struct Spellings {
        std::string first;
        std::vector<std::string> others;
        uint32_t hashTop;  // the top half of the key's hash, as its word holds it
    };
    static constexpr uint64_t kEmpty = 0;  // a word in use holds its entry's place + 1
    static uint64_t hashOf(std::string_view lowerName);
    static uint64_t wordOf(uint32_t hashTop, size_t entry) {
        return uint64_t(hashTop) << 32 | (entry + 1);
    }
    static size_t entryOf(uint64_t word) { return static_cast<size_t>(word & 0xFFFFFFFF) - 1; }
    // The word's top bits are those of its key's hash: either gives the home slot.
    size_t home(uint64_t hashOrWord) const { return static_cast<size_t>(hashOrWord >> shift_); }
    // The slot of `lowerName`'s word, or the empty slot where it would go.
    size_t probe(std::string_view lowerName, uint64_t hash) const;
    // The slot of the word that points at `entry`, whose hash begins with `hashTop`.
    size_t slotOf(uint32_t hashTop, size_t entry) const;
    void eraseSlot(size_t slot);
    void grow();

    std::vector<uint64_t> words_;  // kEmpty or an entry's word
    std::vector<Spellings> entries_;
    unsigned shift_ = 64;  // 64 - log2(capacity)
};

}  // namespace pc
