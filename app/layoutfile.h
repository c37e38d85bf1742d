#pragma once
// "murder1.leg", the mansion's layout: 1155 cell codes column by column (x 1 to 55, within each
// x y 1 to 21), then 30 room entries (name, x1, y1, x2, y2). A room's rectangle is used from x1
// to x2 - 1 and y1 to y2 - 1; the first room named "None" ends the rooms in use.
#include <array>
#include <string>

namespace gh {

constexpr int kMapWidth = 55;
constexpr int kMapHeight = 21;
constexpr int kMapCells = kMapWidth * kMapHeight;
constexpr int kRoomEntries = 30;

struct RoomEntry {
    std::string name;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The cell codes in file order: (x, y) at (x - 1) * 21 + (y - 1).
struct CellMap {
    std::array<float, kMapCells> codes{};
    float& at(int x, int y) { return codes[(x - 1) * kMapHeight + (y - 1)]; }
    float at(int x, int y) const { return codes[(x - 1) * kMapHeight + (y - 1)]; }
};

struct Layout {
    CellMap cells;
    std::array<RoomEntry, kRoomEntries> rooms;  // room i at rooms[i - 1]
    int roomCount = 0;
    const RoomEntry& room(int i) const { return rooms[i - 1]; }
};

// One less than the lowest room number named exactly "None"; 0 when no room is.
int roomsInUse(const std::array<RoomEntry, kRoomEntries>& rooms);

// Reads the layout through the door's file layer (items); a missing or short file raises the
// file error. roomCount is filled in.
Layout readLayout(const std::string& fileName);

// The file's bytes: every number as a number line, each name on a line of its own (quoted when
// a comma or outer blanks would change it on reading back; a name holding a quote cannot be
// written and throws std::invalid_argument).
std::string layoutBytes(const Layout& layout);

}  // namespace gh
