/*
 * Converts the mansion layout between its text file and a Layout in memory. Reading takes cell
 * codes first, then room entries, and derives roomCount from the names at the end. Writing emits
 * the same sequence, so both directions must change together; roomCount itself is not written.
 */
#include "app/layoutfile.h"

#include <stdexcept>

#include "platform/runtime/number_text.h"
#include "util/fileguard.h"

namespace gh {

int roomsInUse(const std::array<RoomEntry, kRoomEntries>& rooms) {
    int count = 0;
    // Walking down lets the lowest match assign last: with entries 5 and 9 named "None", count
    // becomes 8 and then 4.
    for (int i = kRoomEntries; i >= 1; --i)
        if (rooms[i - 1].name == "None") count = i - 1;
    return count;
}

Layout readLayout(const std::string& fileName) {
    Layout layout;
    lk::OpenedFile file(fileName, pc::FileMode::Input);
    int f = file.number();
    for (float& code : layout.cells.codes) code = static_cast<float>(pc::files::inputNumber(f));
    for (RoomEntry& room : layout.rooms) {
        room.name = pc::files::inputText(f);
        room.x1 = static_cast<float>(pc::files::inputNumber(f));
        room.y1 = static_cast<float>(pc::files::inputNumber(f));
        room.x2 = static_cast<float>(pc::files::inputNumber(f));
        room.y2 = static_cast<float>(pc::files::inputNumber(f));
    }
    file.close();
    layout.roomCount = roomsInUse(layout.rooms);
    return layout;
}

namespace {

std::string nameItem(const std::string& name) {
    if (name.find('"') != std::string::npos)
        throw std::invalid_argument("a room name cannot hold a double quote: " + name);
    // Inner blanks alone need no quotes, so Great Hall stays bare, while a name with a comma or
    // line break is quoted and an empty one becomes a pair of quotes.
    bool plain = !name.empty() && name.find(',') == std::string::npos && name.front() != ' ' &&
                 name.front() != '\t' && name.back() != ' ' && name.back() != '\t' &&
                 name.find_first_of("\r\n") == std::string::npos;
    return plain ? name : "\"" + name + "\"";
}

}  // namespace

std::string layoutBytes(const Layout& layout) {
    std::string out;
    out.reserve(kMapCells * 5 + kRoomEntries * 40);
    for (float code : layout.cells.codes) out += pc::numberLine(code);
    for (const RoomEntry& room : layout.rooms) {
        out += nameItem(room.name) + "\r\n";
        for (float v : {room.x1, room.y1, room.x2, room.y2}) out += pc::numberLine(v);
    }
    return out;
}

}  // namespace gh
