// The case generator's draws over many seeds, and the limits a layout must meet.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/casegenerator.h"
#include "app/nametables.h"
#include "testlayouts.h"

namespace {

using gh::CaseRecord;
using gh::Layout;

// A source whose time of day is *clock.
lk::TimeSeededRandom seededAt(double* clock) {
    return lk::TimeSeededRandom([clock] { return *clock; });
}

struct Placed {
    std::multiset<int> codes;
    int sceneX = 0, sceneY = 0;
};

Placed itemsOn(const gh::CellMap& cells) {
    Placed p;
    for (int x = 1; x <= gh::kMapWidth; ++x)
        for (int y = 1; y <= gh::kMapHeight; ++y) {
            float v = cells.at(x, y);
            if (v > 1) p.codes.insert(int(v));
            if (v == gh::kSceneMarker) p.sceneX = x, p.sceneY = y;
        }
    return p;
}

void expectCaseHoldsTogether(const CaseRecord& c, const Layout& layout) {
    const int lone = int(c.loneSuspect), absent = int(c.absentSuspect);
    ASSERT_GE(lone, 1);
    ASSERT_LE(lone, 10);
    ASSERT_GE(absent, 1);
    ASSERT_LE(absent, 10);
    EXPECT_NE(lone, absent);
    EXPECT_GE(c.caseWeapon, 1);
    EXPECT_LE(c.caseWeapon, 10);
    EXPECT_GE(c.caseRoom, 1);
    EXPECT_LE(c.caseRoom, layout.roomCount);
    // Four pairs, each alone in a room of its own, none in the room of the crime.
    std::set<int> pairRooms;
    for (int i = 1; i <= 10; ++i) {
        if (i == lone || i == absent) {
            EXPECT_EQ(c.partnerOf[i], 0) << "suspect " << i;
            continue;
        }
        int j = int(c.partnerOf[i]);
        ASSERT_GE(j, 1) << "suspect " << i;
        EXPECT_NE(j, i);
        EXPECT_NE(j, lone);
        EXPECT_NE(j, absent);
        EXPECT_EQ(c.partnerOf[j], i);
        EXPECT_EQ(c.roomOf[i], c.roomOf[j]);
        EXPECT_NE(c.roomOf[i], c.caseRoom);
        EXPECT_GE(c.roomOf[i], 1);
        pairRooms.insert(int(c.roomOf[i]));
    }
    EXPECT_EQ(pairRooms.size(), 4u);
    EXPECT_EQ(c.roomOf[absent], 0);
    EXPECT_EQ(pairRooms.count(int(c.roomOf[lone])), 0u) << "the lone suspect shares a pair's room";
    EXPECT_GE(c.roomOf[lone], 1);
    int extra = int(c.partnerOf[0]);
    EXPECT_TRUE(extra >= 1 && extra <= 10 && extra != lone && extra != absent) << extra;
    for (int i = 11; i <= gh::kRoomEntries; ++i) EXPECT_EQ(c.roomOf[i], 0);
}

TEST(CaseGenerator, EveryCaseHoldsTogetherOverManySeeds) {
    Layout layout = testlayouts::gridMansion(12);
    // A few odd cells: a blocked 0.5, a free -1 and a 5 that is cleared before every case.
    layout.cells.at(10, 10) = 0.5f;
    layout.cells.at(11, 10) = -1;
    layout.cells.at(12, 10) = 5;
    double clock = 0;
    lk::TimeSeededRandom random = seededAt(&clock);
    for (int seed = 0; seed < 400; ++seed) {
        clock = 1000.0 + seed * 0.0549;
        const gh::CellMap before = layout.cells;
        CaseRecord c = gh::GenerateCase(layout, random);
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectCaseHoldsTogether(c, layout);

        Placed p = itemsOn(layout.cells);
        std::multiset<int> expected;
        for (int w = 1; w <= 10; ++w) expected.insert(10 + w);
        for (int s = 1; s <= 10; ++s) expected.insert(30 + s);
        expected.insert(99);
        EXPECT_EQ(p.codes, expected);
        for (int x = 1; x <= gh::kMapWidth; ++x)
            for (int y = 1; y <= gh::kMapHeight; ++y) {
                float v = layout.cells.at(x, y);
                if (v >= 11 && v <= 20) {
                    EXPECT_TRUE(x >= 2 && x <= 54 && y >= 2 && y <= 20) << x << "," << y;
                }
                // Codes of 1 or less stay unless an item went on them; nothing lands on a
                // blocked cell.
                float old = before.at(x, y) > 1 ? 0 : before.at(x, y);
                if (v <= 1)
                    EXPECT_EQ(v, old) << x << "," << y;
                else
                    EXPECT_LE(old, 0) << "item on a blocked cell at " << x << "," << y;
            }
        const gh::RoomEntry& room = layout.room(int(c.caseRoom));
        EXPECT_GE(p.sceneX, room.x1);
        EXPECT_LT(p.sceneX, room.x2);
        EXPECT_GE(p.sceneY, room.y1);
        EXPECT_LT(p.sceneY, room.y2);
    }
    EXPECT_EQ(layout.cells.at(10, 10), 0.5f);
}

TEST(CaseGenerator, FiveRoomsAndASingleCellRoomStillDraw) {
    // The fewest rooms the pairs allow, and a room whose scene can only go to (x1, y1).
    Layout layout = testlayouts::gridMansion(5);
    layout.rooms[2] = {"Closet", 30, 5, 31, 6};
    double clock = 0;
    lk::TimeSeededRandom random = seededAt(&clock);
    int closetCases = 0;
    for (int seed = 0; seed < 300; ++seed) {
        clock = seed;
        CaseRecord c = gh::GenerateCase(layout, random);
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectCaseHoldsTogether(c, layout);
        if (c.caseRoom == 3) {
            ++closetCases;
            EXPECT_EQ(layout.cells.at(30, 5), gh::kSceneMarker);
        }
    }
    EXPECT_GT(closetCases, 0);
}

TEST(CaseGenerator, ReseedInTheSameTickContinuesTheSequence) {
    // Two cases drawn in one clock tick come out different: a whole run takes less than a tick
    // on a modern machine, and a day of identical cases is no game. The same tick in a fresh run
    // gives the same first case again.
    Layout a = testlayouts::gridMansion(), b = testlayouts::gridMansion();
    double clock = 4321.5;
    lk::TimeSeededRandom first = seededAt(&clock), again = seededAt(&clock);
    CaseRecord one = gh::GenerateCase(a, first);
    gh::CellMap oneMap = a.cells;
    gh::GenerateCase(a, first);
    CaseRecord repeat = gh::GenerateCase(b, again);
    EXPECT_EQ(gh::caseFileBytes(one), gh::caseFileBytes(repeat));
    EXPECT_EQ(gh::cordFileBytes(oneMap), gh::cordFileBytes(b.cells));
    EXPECT_NE(gh::cordFileBytes(oneMap), gh::cordFileBytes(a.cells));
}

TEST(CaseGenerator, TheSameMomentOnAnotherDayGivesAnotherCase) {
    // A nightly job starting at 03:00:00.000 (and a tick later) on four dates.
    std::set<std::string> cases;
    for (double clock : {10800.0, 10800.055})
        for (int32_t day : {20260301, 20260302, 20260303, 20270301}) {
            Layout layout = testlayouts::gridMansion();
            lk::TimeSeededRandom random([clock] { return clock; }, [day] { return day; });
            cases.insert(gh::caseFileBytes(gh::GenerateCase(layout, random)) +
                         gh::cordFileBytes(layout.cells));
        }
    EXPECT_EQ(cases.size(), 8u);
}

// Draws from a time-seeded source, with some draws laid down in advance: `afterReseed[k]` holds
// the values the draws right after reseed k + 1 take.
class ScriptedRandom final : public lk::RandomSource {
  public:
    explicit ScriptedRandom(std::vector<std::vector<double>> afterReseed)
        : afterReseed_(std::move(afterReseed)), base_([] { return 777.0; }) {}
    void reseed() override {
        base_.reseed();
        queue_ = reseeds_ < afterReseed_.size() ? afterReseed_[reseeds_] : std::vector<double>{};
        next_ = 0;
        ++reseeds_;
    }
    double uniform() override { return next_ < queue_.size() ? queue_[next_++] : base_.uniform(); }
    size_t reseeds() const { return reseeds_; }

  private:
    std::vector<std::vector<double>> afterReseed_;
    std::vector<double> queue_;
    size_t next_ = 0, reseeds_ = 0;
    lk::TimeSeededRandom base_;
};

TEST(CaseGenerator, ASceneRoomCoveredByTheItemsHasThemPlacedAgain) {
    // Room 3 is the single cell (30,5); the case is drawn there and the first weapon lands on
    // that very cell, so the items are put down again from the draws that follow.
    Layout layout = testlayouts::gridMansion(5);
    layout.rooms[2] = {"Closet", 30, 5, 31, 6};
    const double suspect1 = 0.05, suspect2 = 0.15, weapon1 = 0.05, room3 = 0.5;
    const double x30 = (30 - 2 + 0.5) / 53, y5 = (5 - 2 + 0.5) / 19;
    ScriptedRandom random({{suspect1, suspect2, weapon1, room3}, {x30, y5}});
    CaseRecord c = gh::GenerateCase(layout, random);
    ASSERT_EQ(c.caseRoom, 3);
    expectCaseHoldsTogether(c, layout);
    EXPECT_EQ(random.reseeds(), 2u) << "the items are placed again without a reseed";
    EXPECT_EQ(layout.cells.at(30, 5), gh::kSceneMarker);
    Placed p = itemsOn(layout.cells);
    for (int code : {11, 31, 40, 99}) EXPECT_EQ(p.codes.count(code), 1u) << code;
    EXPECT_EQ(p.codes.size(), 21u);
}

TEST(CaseGenerator, LayoutLimits) {
    struct Case {
        const char* what;
        void (*breakIt)(Layout&);
        const char* expect;  // a piece of the message; empty: within the limits
    };
    const Case cases[] = {
        {"the grid mansion", [](Layout&) {}, ""},
        {"four rooms", [](Layout& l) { l.rooms[4].name = "None"; }, "only 4 rooms in use"},
        {"room 1 named None", [](Layout& l) { l.rooms[0].name = "None"; }, "only 0 rooms"},
        {"no None at all",
         [](Layout& l) {
             for (auto& r : l.rooms)
                 if (r.name == "None") r.name = "Attic";
         },
         "no room entry is named \"None\""},
        {"x2 past the map", [](Layout& l) { l.rooms[1].x2 = 57; }, "room 2 \"Room 2\" is not a"},
        {"y1 of 0", [](Layout& l) { l.rooms[3].y1 = 0; }, "room 4"},
        {"empty rectangle", [](Layout& l) { l.rooms[0].x2 = l.rooms[0].x1; }, "room 1"},
        {"a corner of 2.5", [](Layout& l) { l.rooms[5].x1 = 2.5f; }, "not a whole number"},
        {"a walled-in room",
         [](Layout& l) {
             for (int x = 2; x < 10; ++x)
                 for (int y = 2; y < 8; ++y) l.cells.at(x, y) = 1;
         },
         "room 1 \"Room 1\" has no free cell"},
        {"no room for the weapons",
         [](Layout& l) {
             for (float& v : l.cells.codes) v = 1;
             for (int x = 1; x <= 20; ++x) l.cells.at(x, 21) = 0;  // free cells on the edge
             for (int i = 1; i <= 12; ++i) {
                 if (i > 9) l.rooms[i - 1].y1 = 1;  // three rooms reach the top edge
                 l.cells.at(int(l.room(i).x1), int(l.room(i).y1)) = 0;
             }
         },
         "only 9 free cells within x 2 to 54"},
        {"nineteen free cells",
         [](Layout& l) {
             for (float& v : l.cells.codes) v = 0.5f;
             for (int i = 1; i <= 12; ++i) l.cells.at(int(l.room(i).x1), int(l.room(i).y1)) = 0;
             for (int i = 0; i < 7; ++i) l.cells.at(1 + i, 1) = -2;
         },
         "only 19 free cells on the map"},
        {"twenty free cells: none left for the scene",
         [](Layout& l) {
             for (float& v : l.cells.codes) v = 0.5f;
             for (int i = 1; i <= 12; ++i) l.cells.at(int(l.room(i).x1), int(l.room(i).y1)) = 0;
             for (int i = 0; i < 8; ++i) l.cells.at(1 + i, 1) = -2;
         },
         "only 20 free cells on the map"},
        {"twenty-one free cells",
         [](Layout& l) {
             for (float& v : l.cells.codes) v = 0.5f;
             for (int i = 1; i <= 12; ++i) l.cells.at(int(l.room(i).x1), int(l.room(i).y1)) = 0;
             for (int i = 0; i < 9; ++i) l.cells.at(1 + i, 1) = -2;
         },
         ""},
        {"ten free cells off the edge, all taken by the weapons",
         [](Layout& l) {
             // Rooms 1 to 10 have one free cell each, off the edge; rooms 11 and 12 reach the
             // edge and have a free cell there; nine more free cells on the edge.
             for (float& v : l.cells.codes) v = 1;
             for (int i = 1; i <= 10; ++i) l.cells.at(int(l.room(i).x1), int(l.room(i).y1)) = 0;
             l.rooms[10].y2 = 22;
             l.cells.at(38, 21) = 0;
             l.rooms[11].x2 = 56;
             l.cells.at(55, 10) = 0;
             for (int i = 0; i < 9; ++i) l.cells.at(1 + i, 1) = 0;
         },
         "room 1 \"Room 1\" has no free cell left for the scene"},
        {"ten free cells off the edge, every room with one on the edge",
         [](Layout& l) {
             for (float& v : l.cells.codes) v = 1;
             for (int i = 1; i <= 10; ++i) l.cells.at(int(l.room(i).x1), int(l.room(i).y1)) = 0;
             for (int i = 1; i <= 12; ++i) {
                 gh::RoomEntry& r = l.rooms[i - 1];
                 r.y1 = 1;
                 l.cells.at(int(r.x1) + (i > 6 ? 2 : 1), 1) = 0;  // two rows share the columns
             }
         },
         ""},
        {"codes above 1 count as free",
         [](Layout& l) {
             for (float& v : l.cells.codes) v = 7;
         },
         ""},
        {"rooms beyond the first None are not looked at",
         [](Layout& l) {
             l.rooms[20] = {"Ghost wing", -5, -5, 900, 900};
         },
         ""},
    };
    for (const Case& c : cases) {
        Layout layout = testlayouts::gridMansion(12);
        c.breakIt(layout);
        layout.roomCount = gh::roomsInUse(layout.rooms);
        std::string problem = gh::layoutProblem(layout);
        if (std::string(c.expect).empty())
            EXPECT_EQ(problem, "") << c.what;
        else
            EXPECT_NE(problem.find(c.expect), std::string::npos) << c.what << ": " << problem;
    }
}

TEST(CaseGenerator, RoomsInUse) {
    struct Case {
        std::vector<int> noneAt;
        int expected;
    };
    const Case cases[] = {{{1}, 0}, {{}, 0}, {{13}, 12}, {{13, 7, 20}, 6}, {{30}, 29}, {{6}, 5}};
    for (const Case& c : cases) {
        std::array<gh::RoomEntry, gh::kRoomEntries> rooms;
        for (auto& r : rooms) r.name = "Hall";
        for (int i : c.noneAt) rooms[i - 1].name = "None";
        EXPECT_EQ(gh::roomsInUse(rooms), c.expected);
    }
    // "None" only when it is the whole name.
    std::array<gh::RoomEntry, gh::kRoomEntries> rooms;
    for (auto& r : rooms) r.name = "none";
    rooms[9].name = "None ";
    EXPECT_EQ(gh::roomsInUse(rooms), 0);
}

}  // namespace
