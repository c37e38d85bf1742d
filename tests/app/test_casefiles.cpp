// Case and cord files by bytes, their names, and reading them back through the file layer.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "app/casefiles.h"
#include "app/casegenerator.h"
#include "platform/dos/dos.h"
#include "platform/pc/cpu.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"
#include "testlayouts.h"
#include "tests/support/TestWorld.h"

namespace {

std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "bytes after the last CR LF";
    return lines;
}

gh::CaseRecord sampleCase(int roomCount) {
    gh::CaseRecord c;
    c.absentSuspect = 3;
    c.loneSuspect = 10;
    c.caseRoom = 7;
    c.caseWeapon = 2;
    c.partnerOf = {5, 4, 6, 0, 1, 9, 2, 8, 7, 5, 0};
    for (int i = 1; i <= 10; ++i) c.roomOf[i] = float(i == 3 ? 0 : i % 6 + 1);
    c.roomCount = roomCount;
    return c;
}

TEST(CaseFile, TwelveRoomsMakeFiftyLines) {
    std::vector<std::string> lines = linesOf(gh::caseFileBytes(sampleCase(12)));
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[0], " 3 ");   // absentSuspect
    EXPECT_EQ(lines[1], " 10 ");  // loneSuspect
    EXPECT_EQ(lines[2], " 7 ");   // caseRoom
    EXPECT_EQ(lines[3], " 2 ");   // caseWeapon
    EXPECT_EQ(lines[4], " 5 ");   // partnerOf slot 0, the extra suspect
    EXPECT_EQ(lines[7], " 0 ");   // slot 3: the absent suspect has no partner
    EXPECT_EQ(lines[16], " 3 ");  // roomOf slot 2 (line 17)
    EXPECT_EQ(lines[17], " 0 ");  // roomOf of the absent suspect
    EXPECT_EQ(lines[25], " 0 ");  // lines 26 and 27: slots 11 and 12
    EXPECT_EQ(lines[26], " 0 ");
    for (size_t i = 27; i < 50; ++i) EXPECT_EQ(lines[i], " 0 ") << "line " << i + 1;
    // Exact bytes of the first lines: a two-digit value takes six bytes.
    EXPECT_EQ(gh::caseFileBytes(sampleCase(12)).substr(0, 11), " 3 \r\n 10 \r\n");
}

TEST(CaseFile, FewRoomsWriteOnlyTheirSlots) {
    // Seven rooms: roomOf slots 1 to 7 only, so suspects 8 to 10 do not appear.
    std::vector<std::string> lines = linesOf(gh::caseFileBytes(sampleCase(7)));
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(lines[15 + 6], " 2 ");  // slot 7
    EXPECT_EQ(lines[22], " 0 ");      // first of the 23 zeros
}

TEST(CordFile, TwentyZerosThenTheMapColumnByColumn) {
    gh::CellMap cells;
    cells.at(1, 1) = 1;
    cells.at(1, 2) = -1;
    cells.at(2, 1) = 0.5f;
    cells.at(55, 21) = 99;
    std::vector<std::string> lines = linesOf(gh::cordFileBytes(cells));
    ASSERT_EQ(lines.size(), 1175u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(lines[i], " 0 ");
    EXPECT_EQ(lines[20], " 1 ");     // (1,1)
    EXPECT_EQ(lines[21], "-1 ");     // (1,2)
    EXPECT_EQ(lines[41], " .5 ");    // (2,1)
    EXPECT_EQ(lines[1174], " 99 ");  // (55,21)
}

TEST(CordFile, LayoutCellsCarriedOrCleared) {
    // 0.5 and 1 are never free, so they always come through; -1 and 5 may take an item (on the
    // edge only suspects can land), otherwise -1 stays and 5 becomes 0.
    gh::Layout layout = testlayouts::gridMansion();
    layout.cells.at(20, 1) = 0.5f;
    layout.cells.at(21, 1) = -1;
    layout.cells.at(22, 1) = 1;
    layout.cells.at(23, 1) = 5;
    double clock = 0;
    lk::TimeSeededRandom random([&clock] { return clock; });
    bool minusOneTaken = false;
    int keptMinusOne = 0, clearedFive = 0;
    for (int round = 0; round < 60; ++round) {
        clock = round;
        gh::GenerateCase(layout, random);
        std::vector<std::string> lines = linesOf(gh::cordFileBytes(layout.cells));
        auto line = [&](int x, int y) { return lines[20 + (x - 1) * 21 + (y - 1)]; };
        EXPECT_EQ(line(20, 1), " .5 ");
        EXPECT_EQ(line(22, 1), " 1 ");
        // An item on the -1 cell leaves 0 behind once it is cleared for the next case.
        if (layout.cells.at(21, 1) > 1) {
            minusOneTaken = true;
        } else if (!minusOneTaken) {
            EXPECT_EQ(line(21, 1), "-1 ");
            ++keptMinusOne;
        } else {
            EXPECT_EQ(line(21, 1), " 0 ");
        }
        if (layout.cells.at(23, 1) <= 1) {
            EXPECT_EQ(line(23, 1), " 0 ");
            ++clearedFive;
        }
    }
    EXPECT_GT(keptMinusOne, 0);
    EXPECT_GT(clearedFive, 0);
}

TEST(CaseFile, NamesTakeTheLastDigit) {
    EXPECT_EQ(gh::caseFileName(1, "mas"), "case1.mas");
    EXPECT_EQ(gh::caseFileName(10, "mas"), "case0.mas");
    EXPECT_EQ(gh::caseFileName(11, "mas"), "case1.mas");
    EXPECT_EQ(gh::cordFileName(12, "mas"), "cord2.mas");
    EXPECT_EQ(gh::caseFileName(1, "12"), "case1.12");
    EXPECT_EQ(gh::cordFileName(9, "7"), "cord9.7");
}

class CaseFileOnDisk : public testworld::TestWorld {};

TEST_F(CaseFileOnDisk, RoundTripThroughTheFileLayer) {
    gh::CaseRecord c = sampleCase(12);
    gh::writeTextFile("case1.mas", gh::caseFileBytes(c));
    EXPECT_EQ(get("case1.mas"), gh::caseFileBytes(c));
    gh::CaseRecord back = gh::readCaseFile("case1.mas");
    EXPECT_EQ(back.roomCount, 12);
    EXPECT_EQ(gh::caseFileBytes(back), gh::caseFileBytes(c));

    gh::Layout layout = testlayouts::gridMansion();
    layout.cells.at(3, 4) = 0.5f;
    gh::writeTextFile("cord1.mas", gh::cordFileBytes(layout.cells));
    EXPECT_EQ(gh::readCordFile("cord1.mas").codes, layout.cells.codes);
}

TEST_F(CaseFileOnDisk, AFullDiskLeavesTheOldFileWholeAndNoSideFile) {
    put("case1.mas", "yesterday\r\n");
    pcm().dos().injectHostError(ENOSPC);
    try {
        gh::writeTextFile("case1.mas", gh::caseFileBytes(sampleCase(12)));
        ADD_FAILURE() << "written";
    } catch (const pc::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Disk full: case1.ma$");
    }
    EXPECT_EQ(get("case1.mas"), "yesterday\r\n");
    EXPECT_FALSE(std::filesystem::exists(file("case1.ma$")));
}

TEST_F(CaseFileOnDisk, TheDeletionTakesItsMarkerLast) {
    // Stopped at any point, the deletion leaves case1.mas for the next run to start again from.
    for (const char* name : {"CASE1.MAS", "case1.1", "case2.mas", "case1.12", "case2.12"})
        put(name, "x");
    std::vector<std::string> deleted;
    pc::FarPtr dos = pc::getVector(0x21);
    pc::setVector(
        0x21, pc::registerHandler("delete spy", [&deleted, dos](pc::Regs& r) {
            if (r.ah() == 0x41)
                deleted.emplace_back(reinterpret_cast<const char*>(pc::memoryAt(r.ds, r.dx)));
            pc::callFar(dos, r);
        }));
    gh::deleteMatching("case*.*", "case1.mas");
    pc::setVector(0x21, dos);
    // The players' copies, then the day's files, the marker last: no copy outlives its day file.
    ASSERT_EQ(deleted.size(), 5u);
    EXPECT_EQ(deleted[3], "case2.mas");
    EXPECT_EQ(deleted[4], "CASE1.MAS");
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(CaseFileOnDisk, ShortFilesAreInputPastEnd) {
    put("case1.mas", " 1 \r\n 2 \r\n");
    put("cord1.mas", std::string(" 0 \r\n").append(" 1 \r\n"));
    for (const char* name : {"case1.mas", "cord1.mas"}) {
        try {
            if (name[1] == 'a')
                gh::readCaseFile(name);
            else
                gh::readCordFile(name);
            ADD_FAILURE() << name << " read";
        } catch (const pc::FileError& e) {
            EXPECT_EQ(e.message(), "Input past end of file") << name;
        }
    }
}

}  // namespace
