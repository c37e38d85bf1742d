#pragma once
// The BIOS data area at 0040:0000 as a program sees it: the offsets of the fields the BIOS and the
// door's code both read and write.
#include <cstdint>

namespace pc {

// BIOS data area offsets (segment 0040h).
namespace bda {
constexpr uint16_t kSegment = 0x0040;
constexpr uint16_t kComBase = 0x0000;    // four words: COM1..COM4 base addresses
constexpr uint16_t kEquipment = 0x0010;  // equipment word
constexpr uint16_t kKbdFlags = 0x0017;
constexpr uint16_t kVideoMode = 0x0049;
constexpr uint16_t kColumns = 0x004A;      // word
constexpr uint16_t kPageSize = 0x004C;     // word
constexpr uint16_t kPageStart = 0x004E;    // word
constexpr uint16_t kCursorPos = 0x0050;    // eight words: column low byte, row high byte, 0-based
constexpr uint16_t kCursorShape = 0x0060;  // word: end line low byte, start line high byte
constexpr uint16_t kActivePage = 0x0062;
constexpr uint16_t kCrtBase = 0x0063;    // word: 3D4h colour, 3B4h monochrome
constexpr uint16_t kTickCount = 0x006C;  // dword
constexpr uint16_t kMidnightFlag = 0x0070;
constexpr uint16_t kRows = 0x0084;  // rows - 1 (EGA and later)
}  // namespace bda

}  // namespace pc
