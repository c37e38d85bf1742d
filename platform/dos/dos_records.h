#pragma once
// The two records DOS and its callers exchange through memory: the DTA a directory search fills
// (21 bytes of DOS's own search state, attributes, time, date, size, the ASCIIZ name) and the
// exec parameter block with the command tail it points at (a count byte, the text, CR).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_codes.h"

namespace pc {

class Memory;

namespace dosrecords {

// Room for a DTA: the PSP's own is 128 bytes, which bounds the name at 97 characters.
constexpr size_t kDtaSize = 0x80;
constexpr size_t kLongestFoundName = kDtaSize - 0x1E - 1;

// The search state DOS keeps in the DTA's first 21 bytes: which search, and where it stands.
constexpr size_t kSearchStateSize = sizeof dos::FindData::reserved;
using SearchState = uint8_t[kSearchStateSize];
void setSearchState(SearchState& state, uint32_t searchId, uint32_t nextPosition);
inline void setSearchState(dos::FindData& entry, uint32_t searchId, uint32_t nextPosition) {
    setSearchState(entry.reserved, searchId, nextPosition);
}
void searchState(const dos::FindData& entry, uint32_t& searchId, uint32_t& nextPosition);
// The same, read from the DTA at seg:off.
void searchState(const Memory& memory, uint16_t seg, uint16_t off, uint32_t& searchId,
                 uint32_t& nextPosition);

// What a search writes into the DTA, the name not copied first.
struct DtaEntry {
    const SearchState& state;
    uint8_t attributes;
    uint16_t time, date;
    uint32_t size;
    std::string_view name;
};
void writeDta(Memory& memory, uint16_t seg, uint16_t off, const DtaEntry& entry);
inline void writeDta(Memory& memory, uint16_t seg, uint16_t off, const dos::FindData& entry) {
    writeDta(
        memory, seg, off,
        DtaEntry{entry.reserved, entry.attributes, entry.time, entry.date, entry.size, entry.name});
}
// Into `entry`, whose name keeps its room.
void readDta(const Memory& memory, uint16_t seg, uint16_t off, dos::FindData& entry);
inline dos::FindData readDta(const Memory& memory, uint16_t seg, uint16_t off) {
    dos::FindData entry;
    readDta(memory, seg, off, entry);
    return entry;
}

// The longest tail the count byte and our transfer slot hold.
constexpr size_t kLongestTail = 0xEE;
// The parameter block at seg:off (14 bytes) with the tail right after it at off + 10h.
void writeExecBlock(Memory& memory, uint16_t seg, uint16_t off, const std::string& tail);
std::string readExecTail(const Memory& memory, uint16_t seg, uint16_t off);

}  // namespace dosrecords
}  // namespace pc
