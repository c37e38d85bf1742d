// "murder1.leg" read through the file layer: round trip, the item forms it may use, bad files.
#include <gtest/gtest.h>

#include "app/casegenerator.h"
#include "app/layoutfile.h"
#include "platform/runtime/number_text.h"
#include "testlayouts.h"
#include "tests/support/TestWorld.h"

namespace {

// Writes "murder1.leg" into the test world, as layoutBytes gives it, by hand, cut short or with
// words put in, and reads it back with readLayout. The file holds all cells first and then the
// room entries, so one that ends early fails with a FileError. A word in place of a number does
// not stop the reading; layoutProblem has to find its effect afterwards.
class LayoutFile : public testworld::TestWorld {};

TEST_F(LayoutFile, RoundTripKeepsEveryCellAndRoom) {
    gh::Layout layout = testlayouts::gridMansion(12);
    layout.cells.at(5, 6) = 0.5f;
    layout.cells.at(7, 8) = -1;
    layout.cells.at(9, 9) = 5;
    layout.rooms[0].name = "Hall, east";  // a comma: written quoted
    layout.rooms[1].name = " Den";        // an outer blank: written quoted
    put("murder1.leg", gh::layoutBytes(layout));
    gh::Layout back = gh::readLayout("murder1.leg");
    EXPECT_EQ(back.cells.codes, layout.cells.codes);
    for (int i = 0; i < gh::kRoomEntries; ++i) {
        EXPECT_EQ(back.rooms[i].name, layout.rooms[i].name) << i;
        EXPECT_EQ(back.rooms[i].x1, layout.rooms[i].x1);
        EXPECT_EQ(back.rooms[i].y2, layout.rooms[i].y2);
    }
    EXPECT_EQ(back.roomCount, 12);
    // Comparing the bytes also covers the corners the loop leaves out, y1 and x2.
    EXPECT_EQ(gh::layoutBytes(back), gh::layoutBytes(layout));
}

TEST_F(LayoutFile, ItemsSeveralToALineAndNoneWithBlanks) {
    // Cells separated by commas, rooms on one line each, "None" padded with blanks.
    std::string bytes;
    // Cells run down y within each x, and only y = 1 holds a 1. Were the two swapped in reading,
    // cell (3,1) would get the third item, a 0.
    for (int x = 1; x <= 55; ++x) {
        for (int y = 1; y <= 21; ++y) bytes += (y > 1 ? "," : "") + std::string(y == 1 ? "1" : "0");
        bytes += "\r\n";
    }
    // Room i runs from x = 5i to 5i + 4, so room 6 has x1 = 30 and x2 = 34.
    for (int i = 1; i <= 6; ++i)
        bytes += "Room " + std::to_string(i) + "," + std::to_string(i * 5) + ",3," +
                 std::to_string(i * 5 + 4) + ",9\r\n";
    // The padding must be dropped from the name, since only the exact name "None" ends the rooms
    // in use; here that leaves 6.
    for (int i = 7; i <= 30; ++i) bytes += "None    ,0,0,0,0\r\n";
    put("murder1.leg", bytes);
    gh::Layout layout = gh::readLayout("murder1.leg");
    EXPECT_EQ(layout.cells.at(3, 1), 1);
    EXPECT_EQ(layout.cells.at(3, 2), 0);
    EXPECT_EQ(layout.room(6).name, "Room 6");
    EXPECT_EQ(layout.room(6).x1, 30);
    EXPECT_EQ(layout.room(6).x2, 34);
    EXPECT_EQ(layout.room(7).name, "None");
    EXPECT_EQ(layout.roomCount, 6);
}

TEST_F(LayoutFile, MissingOrShortFileIsAFileError) {
    struct Case {
        const char* what;
        std::string bytes;  // empty: no file at all
        const char* message;
    };
    gh::Layout full = testlayouts::gridMansion();
    std::string whole = gh::layoutBytes(full);
    std::string cellsOnly;
    for (float v : full.cells.codes) cellsOnly += pc::numberLine(v);
    const Case cases[] = {
        {"no file", "", "File not found"},
        {"cells only", cellsOnly, "Input past end of file"},
        {"last room cut off", whole.substr(0, whole.size() - 12), "Input past end of file"},
        {"half the cells", cellsOnly.substr(0, cellsOnly.size() / 2), "Input past end of file"},
    };
    for (const Case& c : cases) {
        // Clears the previous row's file, so that the row with empty bytes really meets a missing
        // one.
        std::filesystem::remove(file("murder1.leg"));
        if (!c.bytes.empty()) put("murder1.leg", c.bytes);
        try {
            gh::readLayout("murder1.leg");
            ADD_FAILURE() << c.what << ": read";
        } catch (const pc::FileError& e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
            EXPECT_EQ(e.fileName(), "murder1.leg") << c.what;
        }
    }
}

TEST_F(LayoutFile, TextWhereNumbersBelongIsCaughtByTheLimits) {
    // A word among the numbers reads as 0; in a room's corner that leaves the room outside the map.
    gh::Layout layout = testlayouts::gridMansion();
    std::string bytes = gh::layoutBytes(layout);
    size_t room3 = bytes.find("Room 3\r\n");
    ASSERT_NE(room3, std::string::npos);
    // "Room 3" and its line end are 8 bytes, so this is the start of the x1 line; the replacement
    // below covers that whole line with its line end.
    size_t x1 = room3 + 8;
    bytes.replace(x1, bytes.find("\r\n", x1) + 2 - x1, "Pantry\r\n");
    // Cells come before the rooms, so the first 0 found is a cell. It still reads as 0 once it is
    // a word, which leaves x1 = 0, below the map's first column, as the problem reported.
    size_t cell = bytes.find(" 0 \r\n");
    bytes.replace(cell, 5, "oops\r\n");
    put("murder1.leg", bytes);
    gh::Layout back = gh::readLayout("murder1.leg");
    EXPECT_EQ(back.room(3).x1, 0);
    std::string problem = gh::layoutProblem(back);
    EXPECT_NE(problem.find("room 3 \"Room 3\" is not a rectangle inside the map"),
              std::string::npos)
        << problem;
}

}  // namespace
