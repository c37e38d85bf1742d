// ghcase [N]: tells case N (1 to 10, default 1) of the game directory in words: who is absent,
// who is alone, the pairs and their rooms, the weapon, and the room and cell of the scene, with
// where every weapon and suspect stands on the map. Reads caseN.mas, cordN.mas and murder1.leg
// of the current directory through the door's own file layer.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/casefiles.h"
#include "app/casegenerator.h"
#include "app/layoutfile.h"
#include "app/nametables.h"
#include "door/libraryreset.h"
#include "platform/pc/machine.h"
#include "platform/runtime/file_error.h"

namespace {

// Adding a half and truncating rounds a positive float to its nearest whole number, and numbers
// count from 1 while the table counts from 0: 3.0 becomes 3 and picks table[2]. A number outside
// the table is printed as such, so 0 gives "(number 0)" and a damaged case file can still be told.
std::string nameFrom(const auto& table, float number) {
    int i = static_cast<int>(number + 0.5f);
    if (i < 1 || i > static_cast<int>(table.size())) return "(number " + std::to_string(i) + ")";
    return std::string(table[i - 1]);
}

// Rounds like nameFrom, but layout.room takes the number counted from 1 as it is, with nothing
// subtracted.
std::string roomName(const gh::Layout& layout, float number) {
    int i = static_cast<int>(number + 0.5f);
    if (i < 1 || i > gh::kRoomEntries) return "(room " + std::to_string(i) + ")";
    return layout.room(i).name;
}

void tell(int n) {
    // Everything is read before the first line is printed, so a read that throws leaves standard
    // output empty.
    const gh::Layout layout = gh::readLayout(gh::kLayoutFile);
    const std::string caseName = gh::caseFileName(n, "mas"), cordName = gh::cordFileName(n, "mas");
    const gh::CaseRecord c = gh::readCaseFile(caseName);
    const gh::CellMap cells = gh::readCordFile(cordName);

    std::printf("Case %d (%s, %s)\n", n, caseName.c_str(), cordName.c_str());
    std::printf("  The murder: in the %s, with the %s.\n", roomName(layout, c.caseRoom).c_str(),
                nameFrom(gh::weaponNames, c.caseWeapon).c_str());
    std::printf("  Absent tonight: %s.\n", nameFrom(gh::suspectNames, c.absentSuspect).c_str());
    // This number also indexes roomOf, hence the range check below; outside 1 to 10 the room is
    // shown as "?".
    int lone = static_cast<int>(c.loneSuspect);
    std::printf("  Alone: %s, in the %s.\n", nameFrom(gh::suspectNames, c.loneSuspect).c_str(),
                lone >= 1 && lone <= 10 ? roomName(layout, c.roomOf[lone]).c_str() : "?");
    std::printf("  The pairs:\n");
    for (int i = 1; i <= 10; ++i) {
        int j = static_cast<int>(c.partnerOf[i]);
        // Partners point at each other, so a pair is told only from its lower number: with 3 and 7
        // paired, i = 3 prints and i = 7 is skipped. A partner of 0 is skipped too.
        if (j <= i || j > 10) continue;
        std::printf("    %-8s and %-8s in the %s\n", nameFrom(gh::suspectNames, float(i)).c_str(),
                    nameFrom(gh::suspectNames, float(j)).c_str(),
                    roomName(layout, c.roomOf[i]).c_str());
    }
    // Slot 0 belongs to no suspect's partner but holds the extra suspect, which is why the loop
    // above starts at 1.
    std::printf("  The extra suspect: %s.\n", nameFrom(gh::suspectNames, c.partnerOf[0]).c_str());

    std::string weapons, suspects;
    int sceneX = 0, sceneY = 0;
    for (int x = 1; x <= gh::kMapWidth; ++x)
        for (int y = 1; y <= gh::kMapHeight; ++y) {
            float v = cells.at(x, y);
            std::string at = " (" + std::to_string(x) + "," + std::to_string(y) + ")";
            // A cell's value carries both kind and number: 14 is weapon 4 (14 - 10), 37 is suspect
            // 7 (37 - 30).
            if (v >= 11 && v <= 20)
                weapons += "    " + nameFrom(gh::weaponNames, v - 10) + at + "\n";
            if (v >= 31 && v <= 40)
                suspects += "    " + nameFrom(gh::suspectNames, v - 30) + at + "\n";
            // A map without the marker leaves the scene at (0,0), which is no cell, as both
            // coordinates start at 1.
            if (v == gh::kSceneMarker) sceneX = x, sceneY = y;
        }
    std::printf("  The scene of the crime: the %s, cell (%d,%d).\n",
                roomName(layout, c.caseRoom).c_str(), sceneX, sceneY);
    std::printf("  Weapons on the map:\n%s", weapons.c_str());
    std::printf("  Suspects on the map:\n%s", suspects.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is no number gives 0 and so ends in the usage message.
    int n = argc > 1 ? std::atoi(argv[1]) : 1;
    if (n < 1 || n > 10) {
        std::fprintf(stderr, "usage: ghcase [1-10]\n");
        return 2;
    }
    pc::MachineOptions options;  // headless: the files only
    pc::installMachine(options);
    lk::resetLibrary();
    try {
        tell(n);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ghcase: %s\n", e.what());
        return 1;
    }
    return 0;
}
