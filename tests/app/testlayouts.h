#pragma once
// Small mansions for the tests: walls around the edge, rooms laid out in a grid, "None" after them.
#include <string>

#include "app/layoutfile.h"

namespace testlayouts {

// `rooms` rooms (up to 30) in rows of six, each 8 columns wide and 6 rows high inside the border.
inline gh::Layout gridMansion(int rooms = 12) {
    gh::Layout layout;
    for (int x = 1; x <= gh::kMapWidth; ++x)
        for (int y = 1; y <= gh::kMapHeight; ++y)
            layout.cells.at(x, y) =
                (x == 1 || y == 1 || x == gh::kMapWidth || y == gh::kMapHeight) ? 1.0f : 0.0f;
    for (int i = 1; i <= gh::kRoomEntries; ++i) {
        gh::RoomEntry& r = layout.rooms[i - 1];
        if (i > rooms) {
            r.name = "None";
            continue;
        }
        int col = (i - 1) % 6, row = ((i - 1) / 6) % 3;
        r.name = "Room " + std::to_string(i);
        r.x1 = float(2 + col * 9);
        r.y1 = float(2 + row * 6);
        r.x2 = r.x1 + 8;
        r.y2 = r.y1 + 6;
    }
    layout.roomCount = gh::roomsInUse(layout.rooms);
    return layout;
}

}  // namespace testlayouts
