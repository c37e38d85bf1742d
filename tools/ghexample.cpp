// ghexample DIR: writes the sample game directory: the configuration, the mansion's layout, the
// two welcome screens, the daily news and the players. examples/ in the source tree is its output.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/gameconfig.h"
#include "app/layoutfile.h"
#include "app/userrecord.h"

namespace {

// The ground floor of Gravewood Hall, drawn as text: '#' wall, '.' floor, '~' the rug in the
// great hall (free, and kept as -1), 'T' furniture (blocked).
std::vector<std::string> floorPlan() {
    // The outer index is the map's y and the inner one its x, both one less than the map
    // coordinate. The steps below overwrite each other, so their order matters: floor, walls,
    // doors, then furniture and rug.
    std::vector<std::string> rows(gh::kMapHeight, std::string(gh::kMapWidth, '.'));
    auto wall = [&](int x, int y) { rows[y - 1][x - 1] = '#'; };
    auto door = [&](int x, int y) { rows[y - 1][x - 1] = '.'; };
    // Rows 8 and 12 close off the rooms above and below; rows 9 to 11 between them stay open as
    // the great hall.
    for (int x = 1; x <= gh::kMapWidth; ++x) wall(x, 1), wall(x, 8), wall(x, 12), wall(x, 21);
    for (int y = 1; y <= gh::kMapHeight; ++y) wall(1, y), wall(gh::kMapWidth, y);
    // Four dividers make five rooms above the hall, and the five in the next loop make six below
    // it.
    for (int x : {11, 19, 29, 41})
        for (int y = 1; y <= 8; ++y) wall(x, y);
    for (int x : {12, 19, 31, 41, 49})
        for (int y = 12; y <= 21; ++y) wall(x, y);
    // One doorway for each room, cut after the walls because it turns '#' back into floor. A
    // column must lie between two dividers: 5 opens the room left of the divider at 11. If a
    // divider moves, check these columns too, or a room may lose its way in.
    for (int x : {5, 15, 25, 36, 47}) door(x, 8);
    for (int x : {7, 15, 24, 34, 43, 51}) door(x, 12);
    door(28, 21);  // the front door, where every player starts the day
    // From here the rows are indexed directly and not through the lambdas, so the numbers are one
    // lower than on the map: rows[1] is map row 2, and rows[16][44] is cell (45,17).
    for (int x = 2; x <= 10; ++x) rows[1][x - 1] = 'T';                      // library shelves
    for (int x = 23; x <= 27; ++x) rows[15][x - 1] = rows[16][x - 1] = 'T';  // dining table
    for (int x = 33; x <= 38; ++x) rows[3][x - 1] = 'T';                     // ballroom stage
    rows[16][44] = rows[16][45] = 'T';                                       // chapel altar
    for (int x = 24; x <= 32; ++x) rows[9][x - 1] = '~';
    return rows;
}

// Builds the layout from the drawing and the room table. The two are kept by hand and nothing
// compares them, so a wall moved in floorPlan() needs its rectangle changed here as well.
gh::Layout mansion() {
    gh::Layout layout;
    std::vector<std::string> plan = floorPlan();
    for (int x = 1; x <= gh::kMapWidth; ++x)
        for (int y = 1; y <= gh::kMapHeight; ++y) {
            char c = plan[y - 1][x - 1];
            // Walls and furniture both become 1, so the layout no longer tells them apart; the rug
            // keeps its own -1 and plain floor is 0.
            layout.cells.at(x, y) = c == '#' || c == 'T' ? 1.0f : c == '~' ? -1.0f : 0.0f;
        }
    // Each rectangle runs from its upper left to its lower right cell and takes in the wall on its
    // right and lower side. The Library ends at x = 11, the divider, and the Study starts at 12,
    // so no cell has two rooms. The doorway (5,8) therefore counts as Library, and (7,12) as Great
    // Hall.
    const gh::RoomEntry rooms[] = {
        {"Library", 2, 2, 11, 8},        {"Study", 12, 2, 19, 8},
        {"Conservatory", 20, 2, 29, 8},  {"Ballroom", 30, 2, 41, 8},
        {"Billiard Room", 42, 2, 55, 8}, {"Great Hall", 2, 9, 55, 12},
        {"Kitchen", 2, 13, 12, 21},      {"Pantry", 13, 13, 19, 21},
        {"Dining Room", 20, 13, 31, 21}, {"Lounge", 32, 13, 41, 21},
        {"Chapel", 42, 13, 49, 21},      {"Cellar Stairs", 50, 13, 55, 21},
    };
    // The 12 is the number of rows in the table above and must change with it. The entries left
    // over are filled with "None" and an empty rectangle.
    for (int i = 0; i < gh::kRoomEntries; ++i)
        layout.rooms[i] = i < 12 ? rooms[i] : gh::RoomEntry{"None", 0, 0, 0, 0};
    // Counted from the finished table, so it has to come after the loop.
    layout.roomCount = gh::roomsInUse(layout.rooms);
    return layout;
}

// A welcome screen: the hall's silhouette in CP437 blocks, then the words, in ANSI colour.
//   '#' wall, 'w' a lit window, '^' roof, ':' the lawn, '|' the gate.
std::string welcomeScreen(const std::vector<std::string>& words) {
    // Only characters listed in looks have a picture; any other comes out as a blank.
    const std::vector<std::string> art = {
        "                           ^",
        "                          ###",
        "              ^^^^^^^^^^^#####^^^^^^^^^^^",
        "             ###########################",
        "             ## w ## w ## w ## w ## w ##",
        "             ###########################",
        "             ## w ## w ##|||## w ## w ##",
        "   ::::::::::::::::::::::|||::::::::::::::::::::::",
    };
    // The glyph is unsigned because the CP437 codes lie above 0x7F and would not fit a signed char
    // in the braces below; it is cast to char only on output.
    struct Look {
        char ch;
        unsigned char glyph;
        const char* colour;
    };
    // The blank must stay at index 5, since looks[5] is the fallback for unknown characters. Its
    // null colour means that it leaves the colour in force alone.
    const Look looks[] = {{'#', 0xDB, "0;37"}, {'w', 0xB2, "1;33"}, {'^', 0xDC, "0;31"},
                          {':', 0xB0, "0;32"}, {'|', 0xBA, "1;30"}, {' ', ' ', nullptr}};
    std::string out = "\x1b[0m";
    for (const std::string& line : art) {
        // The colour in force, so that an escape goes out only when it changes: "###" sends one
        // escape and three glyphs. It starts empty on each line because the line before ended with
        // a reset.
        std::string current;
        for (char c : line) {
            const Look* look = &looks[5];
            for (const Look& l : looks)
                if (l.ch == c) look = &l;
            if (look->colour && current != look->colour) {
                current = look->colour;
                out += "\x1b[" + current + "m";
            }
            out += static_cast<char>(look->glyph);
        }
        out += "\x1b[0m\r\n";
    }
    out += "\r\n";
    // 58 is the text's 56 columns plus one blank on either side, so the corners stand exactly over
    // the side bars.
    std::string rule(58, static_cast<char>(0xCD));
    out += "\x1b[1;34m          " + std::string(1, char(0xC9)) + rule + char(0xBB) + "\r\n";
    for (const std::string& w : words) {
        std::string padded = w;
        // Pads short words and cuts long ones at 56, which keeps the right-hand bar in its column.
        padded.resize(56, ' ');
        out += "\x1b[1;34m          " + std::string(1, char(0xBA)) + " \x1b[1;37m" + padded +
               " \x1b[1;34m" + char(0xBA) + "\r\n";
    }
    out += "\x1b[1;34m          " + std::string(1, char(0xC8)) + rule + char(0xBC) + "\x1b[0m\r\n";
    return out;
}

// Fills one record in place. Each text is padded with blanks and cut to its field's width, so
// every replace puts in as many bytes as it takes out and the later fields keep their offsets.
// This relies on a new record's bytes already having their full length.
gh::UserRecord player(const std::string& name, const std::string& rank, const std::string& stamp,
                      const std::string& notes, int score) {
    gh::UserRecord r;
    r.bytes.replace(0, 30, (name + std::string(30, ' ')).substr(0, 30));
    r.bytes.replace(30, 10, (rank + std::string(10, ' ')).substr(0, 10));
    if (stamp != "-") r.setField(gh::kDayStamp, stamp);  // "-": never played, zero bytes
    r.bytes.replace(50, 20, (notes + std::string(20, ' ')).substr(0, 20));
    r.setField(gh::kDailyCount, "3");
    r.setField(gh::kDailyIndex, " 2");
    r.setField(gh::kMapX, " 14");
    r.setField(gh::kMapY, " 9");
    std::string s = "Score " + std::to_string(score);
    r.bytes.replace(81, 20, (s + std::string(20, ' ')).substr(0, 20));
    return r;
}

// Binary mode keeps the CR LF pairs and the record bytes as they were built. A failure is thrown,
// so main() stops at the first file that cannot be opened.
void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ghexample DIRECTORY\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    try {
        // A directory that exists already is no error, so a second run simply writes the files
        // anew.
        std::filesystem::create_directories(dir);
        gh::ConfigFile cfg{"C:\\BBS\\NODE1\\DOOR.SYS",
                           "The Lamplight BBS",
                           "Morgan",
                           "Fairweather",
                           {"Gravewood Hall 1.50", "12", "1", "5"}};
        write(dir / "GAME.CFG", gh::configFileBytes(cfg));
        write(dir / "murder1.leg", gh::layoutBytes(mansion()));
        write(dir / "open0.ans",
              welcomeScreen({"Welcome to Gravewood Hall 1.50!", "",
                             "The hall has been upgraded from version 1.40.",
                             "Tonight the first murders of the new era are set."}));
        write(dir / "open1.ans", welcomeScreen({"Gravewood Hall - the nightly maintenance", "",
                                                "The candles are lit and the guests are gathering.",
                                                "Tonight's murders are being arranged..."}));
        write(dir / "Daily.fil",
              "\"Fog lies thick on the moor tonight.\"\r\n"
              "\"The butler swears he saw nothing.\"\r\n");
        // Day stamps: TODAY and YESTERDAY are filled in by ghusers before a demo run.
        const gh::UserRecord players[] = {
            player("Ada Blackwood", "Inspector", "TODAY", "Solved 12 of 14", 4210),
            player("Basil Crane", "Constable", "YESTERDAY", "Solved 3 of 9", 980),
            player("Clara Voss", "Novice", "", "New in town", 0),
            player("Desmond Hale", "Sergeant", "TODAY", "Solved 7 of 8", 2950),
            player("Edith Marsh", "Detective", "TODAY", "Solved 5 of 11", 1730),
            player("Felix Orme", "Constable", "YESTERDAY", "Solved 2 of 2", 760),
            player("Greta Lind", "Novice", "", "Lost in the cellar", 40),
            player("Hugo Prest", "Novice", "-", "", 0),
            player("Iris Quill", "Detective", "TODAY", "Solved 9 of 13", 3300),
            player("Jasper Rook", "Sergeant", "YESTERDAY", "Solved 6 of 10", 2100),
            player("Kit Sorrel", "Constable", "03-02-2025", "Away since spring", 1200),
            player("Lena Thorn", "Inspector", "TODAY", "Solved 15 of 15", 5120),
        };
        // The records follow each other with nothing between them, so a player's place in the
        // table above is the record number that ghusers list shows.
        std::string users;
        for (const gh::UserRecord& p : players) users += p.bytes;
        write(dir / "user.mdr", users);
        // 0: the first run after the upgrade shows open0.ans, later runs open1.ans.
        write(dir / "open.fil", " 0 \r\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ghexample: %s\n", e.what());
        return 1;
    }
    return 0;
}
