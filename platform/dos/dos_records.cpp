/*
 * Converts search results and program-start parameters between C++ values and the byte records DOS
 * programs see in emulated memory. A search carries its own progress: setSearchState packs an id
 * and the next position into the record's head, writeDta stores it with the found entry, and
 * searchState reads both back so the search can resume there. The exec pair does likewise for a
 * command tail, which the block reaches through a far pointer.
 */
#include "platform/dos/dos_records.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/memory.h"

namespace pc::dosrecords {

namespace {

// Byte runs in emulated memory wrap at the end of the first megabyte.
void put(Memory& memory, uint32_t at, const uint8_t* bytes, size_t n) {
    // Splitting the linear address into paragraph and low four bits keeps the offset below 16, so
    // it cannot overflow: 0xFFFFF becomes FFFF:000F, and the next byte goes to 0000:0000.
    for (size_t i = 0; i < n; ++i, at = (at + 1) & 0xFFFFF)
        memory.poke(static_cast<uint16_t>(at >> 4), static_cast<uint16_t>(at & 0xF), bytes[i]);
}

void get(const Memory& memory, uint32_t at, uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i, at = (at + 1) & 0xFFFFF)
        bytes[i] = memory.peek(static_cast<uint16_t>(at >> 4), static_cast<uint16_t>(at & 0xF));
}

uint16_t word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

void setSearchState(SearchState& state, uint32_t searchId, uint32_t nextPosition) {
    // Clearing first leaves no stale bytes after the nine used here: drive, id at 1, position at
    // 5. The numbers sit at odd offsets, hence memcpy rather than a cast.
    std::memset(state, 0, sizeof state);
    state[0] = 3;  // drive C:, counted from A: = 1
    std::memcpy(state + 1, &searchId, 4);
    std::memcpy(state + 5, &nextPosition, 4);
}

void searchState(const dos::FindData& entry, uint32_t& searchId, uint32_t& nextPosition) {
    std::memcpy(&searchId, entry.reserved + 1, 4);
    std::memcpy(&nextPosition, entry.reserved + 5, 4);
}

void searchState(const Memory& memory, uint16_t seg, uint16_t off, uint32_t& searchId,
                 uint32_t& nextPosition) {
    uint8_t copy[9];
    const uint32_t at = Memory::linear(seg, off);
    const uint8_t* state = memory.at(seg, off);
    // Nine bytes from 0xFFFF7 end exactly at the megabyte and are read in place; from 0xFFFF8 on
    // they wrap and need the copy.
    if (at + sizeof copy > 0x100000) {
        get(memory, at, copy, sizeof copy);
        state = copy;
    }
    std::memcpy(&searchId, state + 1, 4);
    std::memcpy(&nextPosition, state + 5, 4);
}

// Both work in place in emulated memory, and through a copy only where the record runs past
// the end of the first megabyte.
void writeDta(Memory& memory, uint16_t seg, uint16_t off, const DtaEntry& entry) {
    const size_t n = std::min(entry.name.size(), kLongestFoundName);
    // Only the bytes up to the name's terminator are written: "A.TXT" makes 0x1E + 5 + 1 = 36, and
    // memory after them stays as it was.
    const size_t length = 0x1E + n + 1;
    const uint32_t at = Memory::linear(seg, off);
    uint8_t copy[kDtaSize];
    const bool inPlace = at + length <= 0x100000;
    uint8_t* dta = inPlace ? memory.at(seg, off) : copy;
    std::memcpy(dta, entry.state, kSearchStateSize);
    dta[0x15] = entry.attributes;
    dta[0x16] = entry.time & 0xFF;
    dta[0x17] = entry.time >> 8;
    dta[0x18] = entry.date & 0xFF;
    dta[0x19] = entry.date >> 8;
    std::memcpy(dta + 0x1A, &entry.size, 4);
    std::memcpy(dta + 0x1E, entry.name.data(), n);
    dta[0x1E + n] = 0;
    if (!inPlace) put(memory, at, copy, length);
}

void readDta(const Memory& memory, uint16_t seg, uint16_t off, dos::FindData& entry) {
    const uint32_t at = Memory::linear(seg, off);
    uint8_t copy[kDtaSize];
    const uint8_t* dta = memory.at(seg, off);
    if (at + kDtaSize - 1 > 0x100000) {
        get(memory, at, copy, kDtaSize - 1);
        dta = copy;
    }
    std::memcpy(entry.reserved, dta, sizeof entry.reserved);
    entry.attributes = dta[0x15];
    entry.time = word(dta + 0x16);
    entry.date = word(dta + 0x18);
    std::memcpy(&entry.size, dta + 0x1A, 4);
    const char* name = reinterpret_cast<const char*>(dta + 0x1E);
    // The bound stops the scan when the program's memory holds no terminating zero.
    entry.name.assign(name, strnlen(name, kLongestFoundName));
}

void writeExecBlock(Memory& memory, uint16_t seg, uint16_t off, const std::string& tail) {
    const size_t n = std::min(tail.size(), kLongestTail);
    // The tail follows the 14-byte block after a two-byte gap; its offset wraps within the
    // segment, as a 16-bit pointer does.
    const uint16_t tailOff = static_cast<uint16_t>(off + 0x10);
    uint8_t block[14] = {};  // environment 0 (the parent's), the tail, no FCBs
    block[2] = tailOff & 0xFF;
    block[3] = tailOff >> 8;
    block[4] = seg & 0xFF;
    block[5] = seg >> 8;
    put(memory, Memory::linear(seg, off), block, sizeof block);
    uint8_t bytes[kLongestTail + 2];
    // The count leaves out the carriage return: "ABC" is stored as 3, A, B, C, CR. A longer tail
    // is cut to kLongestTail.
    bytes[0] = static_cast<uint8_t>(n);
    std::memcpy(bytes + 1, tail.data(), n);
    bytes[1 + n] = '\r';
    put(memory, Memory::linear(seg, tailOff), bytes, n + 2);
}

std::string readExecTail(const Memory& memory, uint16_t seg, uint16_t off) {
    uint8_t block[14];
    get(memory, Memory::linear(seg, off), block, sizeof block);
    const uint32_t at = Memory::linear(word(block + 4), word(block + 2));
    uint8_t count = 0;
    get(memory, at, &count, 1);
    std::string tail(count, '\0');
    get(memory, (at + 1) & 0xFFFFF, reinterpret_cast<uint8_t*>(tail.data()), count);
    // A carriage return inside the counted bytes ends the tail early: count 5 with one at index 3
    // gives three characters.
    if (size_t cr = tail.find('\r'); cr != std::string::npos) tail.resize(cr);
    return tail;
}

}  // namespace pc::dosrecords
