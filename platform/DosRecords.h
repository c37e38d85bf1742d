#pragma once
// The two records DOS and its callers exchange through memory: the DTA a directory search fills
// (21 bytes of DOS's own search state, attributes, time, date, size, the ASCIIZ name) and the
// exec parameter block with the command tail it points at (a count byte, the text, CR).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/DosApi.h"

namespace pc {

class Memory;

namespace dosrecords {

// Room for a DTA: the PSP's own is 128 bytes, which bounds the name at 97 characters.
constexpr size_t kDtaSize = 0x80;
constexpr size_t kLongestFoundName = kDtaSize - 0x1E - 1;

// The search state DOS keeps in the DTA's first 21 bytes: which search, and where it stands.
void setSearchState(dos::FindData& entry, uint32_t searchId, uint32_t nextPosition);
void searchState(const dos::FindData& entry, uint32_t& searchId, uint32_t& nextPosition);

void writeDta(Memory& memory, uint16_t seg, uint16_t off, const dos::FindData& entry);
dos::FindData readDta(const Memory& memory, uint16_t seg, uint16_t off);

// The longest tail the count byte and our transfer slot hold.
constexpr size_t kLongestTail = 0xEE;
// The parameter block at seg:off (14 bytes) with the tail right after it at off + 10h.
void writeExecBlock(Memory& memory, uint16_t seg, uint16_t off, const std::string& tail);
std::string readExecTail(const Memory& memory, uint16_t seg, uint16_t off);

}  // namespace dosrecords
}  // namespace pc
