#include "app/casegenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/nametables.h"
#include "output/lineoutput.h"
#include "output/screen.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/number_text.h"
#include "util/copyfile.h"
#include "util/fileexists.h"

namespace gh {

namespace {

// Within the limits every draw ends quickly; the cap only keeps a broken random source from
// spinning for ever.
constexpr long kDrawCap = 1L << 24;
// The scene needs a free cell in the case's room after the items are down; a small room can be
// covered by them, and then the items are placed again.
constexpr int kPlacementTries = 1000;

bool isWhole(float v) {
    return std::isfinite(v) && v == std::floor(v);
}

int countFree(const CellMap& cells, int xFrom, int xTo, int yFrom, int yTo) {
    int n = 0;
    for (int x = xFrom; x <= xTo; ++x)
        for (int y = yFrom; y <= yTo; ++y)
            if (isFreeCell(cells.at(x, y))) ++n;
    return n;
}

// Cells an item can go on right now: code 0 or less (the weapons and suspects just put down
// hold codes above 1 and are taken).
int countEmpty(const CellMap& cells, int xFrom, int xTo, int yFrom, int yTo) {
    int n = 0;
    for (int x = xFrom; x <= xTo; ++x)
        for (int y = yFrom; y <= yTo; ++y)
            if (cells.at(x, y) <= 0) ++n;
    return n;
}

bool onTheEdge(int x, int y) {
    return x == 1 || x == kMapWidth || y == 1 || y == kMapHeight;
}

std::string roomLabel(const Layout& layout, int i) {
    return "room " + std::to_string(i) + " \"" + layout.room(i).name + "\"";
}

template <typename Draw, typename Reject>
int drawUntil(Draw draw, Reject reject) {
    for (long tries = 0; tries < kDrawCap; ++tries) {
        int v = draw();
        if (!reject(v)) return v;
    }
    throw LayoutError("a draw found no value it could take", kLayoutFile);
}

// x drawn first, then y, both again while the cell is taken.
void placeItem(CellMap& cells, lk::RandomSource& random, int xSpan, int xFrom, int ySpan, int yFrom,
               float code) {
    for (long tries = 0; tries < kDrawCap; ++tries) {
        int x = static_cast<int>(std::floor(random.uniform() * xSpan)) + xFrom;
        int y = static_cast<int>(std::floor(random.uniform() * ySpan)) + yFrom;
        if (cells.at(x, y) > 0) continue;
        cells.at(x, y) = code;
        return;
    }
    throw LayoutError("no free cell for an item", kLayoutFile);
}

void clearItems(CellMap& cells) {
    for (float& code : cells.codes)
        if (code > 1) code = 0;
}

}  // namespace

std::string layoutProblem(const Layout& layout) {
    int rooms = layout.roomCount;
    if (rooms < 5) {
        bool anyNone = false;
        for (const RoomEntry& r : layout.rooms) anyNone = anyNone || r.name == "None";
        if (!anyNone) return "no room entry is named \"None\" to end the rooms in use";
        return "only " + std::to_string(rooms) +
               " rooms in use before the first \"None\", at least 5 are needed";
    }
    for (int i = 1; i <= rooms; ++i) {
        const RoomEntry& r = layout.room(i);
        if (!isWhole(r.x1) || !isWhole(r.y1) || !isWhole(r.x2) || !isWhole(r.y2))
            return roomLabel(layout, i) + " has a corner that is not a whole number";
        if (r.x1 < 1 || r.y1 < 1 || r.x2 <= r.x1 || r.y2 <= r.y1 || r.x2 - 1 > kMapWidth ||
            r.y2 - 1 > kMapHeight)
            return roomLabel(layout, i) + " is not a rectangle inside the map (x1 " +
                   pc::numberText(r.x1) + ", y1 " + pc::numberText(r.y1) + ", x2 " +
                   pc::numberText(r.x2) + ", y2 " + pc::numberText(r.y2) +
                   "; x 1 to 55 and y 1 to 21 are used from x1 to x2 - 1 and y1 to y2 - 1)";
        if (countFree(layout.cells, int(r.x1), int(r.x2) - 1, int(r.y1), int(r.y2) - 1) == 0)
            return roomLabel(layout, i) + " has no free cell for the scene";
    }
    int inner = countFree(layout.cells, 2, kMapWidth - 1, 2, kMapHeight - 1);
    if (inner < 10)
        return "only " + std::to_string(inner) +
               " free cells within x 2 to 54 and y 2 to 20, the ten weapons need 10";
    int all = countFree(layout.cells, 1, kMapWidth, 1, kMapHeight);
    if (all < 21)
        return "only " + std::to_string(all) +
               " free cells on the map, the ten weapons, ten suspects and the scene need 21";
    if (inner == 10) {
        // The weapons then take every free cell off the edge: a room needs one on the edge.
        for (int i = 1; i <= rooms; ++i) {
            const RoomEntry& r = layout.room(i);
            bool edgeCell = false;
            for (int x = int(r.x1); x < int(r.x2); ++x)
                for (int y = int(r.y1); y < int(r.y2); ++y)
                    edgeCell = edgeCell || (onTheEdge(x, y) && isFreeCell(layout.cells.at(x, y)));
            if (!edgeCell)
                return roomLabel(layout, i) +
                       " has no free cell left for the scene once the ten weapons fill the only "
                       "10 free cells within x 2 to 54 and y 2 to 20";
        }
    }
    return {};
}

CaseRecord GenerateCase(Layout& layout, lk::RandomSource& random) {
    if (std::string problem = layoutProblem(layout); !problem.empty())
        throw LayoutError(problem, kLayoutFile);
    CellMap& cells = layout.cells;
    const int rooms = layout.roomCount;
    clearItems(cells);
    CaseRecord c;
    c.roomCount = rooms;
    std::vector<int> roomTaken(rooms + 1, 0);

    random.reseed();
    auto suspect = [&] { return random.draw(10); };
    auto room = [&] { return random.draw(rooms); };
    const int lone = random.draw(10);
    const int absent = drawUntil(suspect, [&](int v) { return v == lone; });
    c.loneSuspect = float(lone);
    c.absentSuspect = float(absent);
    c.caseWeapon = float(random.draw(10));
    const int caseRoom = random.draw(rooms);
    c.caseRoom = float(caseRoom);

    for (int i = 1; i <= 10; ++i) {
        if (i == lone || i == absent || c.partnerOf[i] > 0) continue;
        int j = drawUntil(suspect, [&](int v) {
            return c.partnerOf[v] > 0 || v == i || v == lone || v == absent;
        });
        c.partnerOf[i] = float(j);
        c.partnerOf[j] = float(i);
        int t = drawUntil(room, [&](int v) { return roomTaken[v] > 0 || v == caseRoom; });
        roomTaken[t] = 1;
        c.roomOf[j] = float(t);
        c.roomOf[i] = float(t);
    }
    c.roomOf[lone] = float(drawUntil(room, [&](int v) { return roomTaken[v] > 0; }));
    c.partnerOf[0] = float(drawUntil(suspect, [&](int v) { return v == lone || v == absent; }));

    const RoomEntry& scene = layout.room(caseRoom);
    const int sx1 = int(scene.x1), sy1 = int(scene.y1), sx2 = int(scene.x2), sy2 = int(scene.y2);
    const CellMap before = cells;
    random.reseed();
    for (int attempt = 0;; ++attempt) {
        for (int w = 1; w <= 10; ++w)
            placeItem(cells, random, kMapWidth - 2, 2, kMapHeight - 2, 2, kWeaponBase + w);
        for (int s = 1; s <= 10; ++s)
            placeItem(cells, random, kMapWidth, 1, kMapHeight, 1, kSuspectBase + s);
        if (countEmpty(cells, sx1, sx2 - 1, sy1, sy2 - 1) > 0) break;
        // Placed again with the draws that follow; a reseed inside the same tick would only
        // repeat the covering ones.
        if (attempt + 1 >= kPlacementTries)
            throw LayoutError(
                roomLabel(layout, caseRoom) + " keeps being covered by the weapons and suspects",
                kLayoutFile);
        cells = before;
    }
    placeItem(cells, random, sx2 - sx1, sx1, sy2 - sy1, sy1, kSceneMarker);
    return c;
}

void deleteMatching(const std::string& pattern, const std::string& last) {
    // The players' copies first, then the day's files, the marker last: a run stopped halfway
    // still finds the marker, and the next run deletes the rest instead of keeping yesterday's
    // copies for good; no copy is ever left without the day file it was made from.
    // Each name ranked once as it is found; the copies go as they are found (the search keeps
    // its names), the day's files and then the marker once the search is done.
    auto remove = [](const std::string& name) {
        if (uint16_t err = pc::dos::remove(name); err != 0 && err != pc::dos::kFileNotFound)
            throw pc::FileError(pc::files::openErrorMessage(err, name), name);
    };
    auto dayFile = [](const std::string& name) {
        const size_t dot = name.find('.');
        return dot != std::string::npos && lk::sameDosName(name.substr(dot), ".mas");
    };
    std::vector<std::string> dayFiles, markers;
    pc::dos::FindData found;
    for (uint16_t err = pc::dos::findFirst(pattern, 0, found); err == 0;
         err = pc::dos::findNext(found)) {
        if (lk::sameDosName(found.name, last))
            markers.push_back(found.name);
        else if (dayFile(found.name))
            dayFiles.push_back(found.name);
        else
            remove(found.name);
    }
    for (const std::vector<std::string>* later : {&dayFiles, &markers})
        for (const std::string& name : *later) remove(name);
}

void GenerateCases(float casesPerDay, lk::RandomSource& random) {
    Layout layout = readLayout(kLayoutFile);
    // Checked before anything is deleted: a layout the draws cannot use leaves yesterday's cases.
    if (std::string problem = layoutProblem(layout); !problem.empty())
        throw LayoutError(problem, kLayoutFile);

    // A caller with no time left, or gone, ends the door here, before yesterday's cases go:
    // the first output line would otherwise end it after the deletion, leaving nothing.
    lk::CheckCallerStillThere();

    if (lk::fileExists("case1.mas") == -1) deleteMatching("case*.*", "case1.mas");
    if (lk::fileExists("cord1.mas") == -1) deleteMatching("cord*.*", "cord1.mas");

    lk::GotoXY(22, 1);
    lk::PrintLine("Creating today's Murder Cases:", 0, 0, 15);
    for (long long c = 1; c <= casesPerDay; ++c) {
        lk::GotoXY(22, 33);
        lk::PrintLine(" " + std::to_string(c), 0, 0, 15);
        CaseRecord record = GenerateCase(layout, random);
        writeTextFile(caseFileName(c, "mas"), caseFileBytes(record));
        writeTextFile(cordFileName(c, "mas"), cordFileBytes(layout.cells));
    }
}

}  // namespace gh
