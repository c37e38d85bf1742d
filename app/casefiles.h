#pragma once
// The day's case files, one number line per value:
//   caseN.mas: absentSuspect, loneSuspect, caseRoom, caseWeapon, partnerOf slots 0 to 10,
//              roomOf slots 1 to roomCount, then 23 zeros (38 + roomCount lines);
//   cordN.mas: 20 zeros, then the case's cell map in layout order (1175 lines).
// N is the last digit of the case number; players' copies carry the record number instead of
// "mas" (case1.12 is player 12's copy of case 1).
#include <array>
#include <string>

#include "app/layoutfile.h"

namespace gh {

struct CaseRecord {
    float absentSuspect = 0;
    float loneSuspect = 0;
    float caseRoom = 0;
    float caseWeapon = 0;
    // Slot 0 is extraSuspect; slot i the partner of suspect i (0 for the lone and the absent).
    std::array<float, 11> partnerOf{};
    // Slots 1 to 30 (slot 0 unused): the room of suspect i; slots above 10 hold 0.
    std::array<float, kRoomEntries + 1> roomOf{};
    // How many roomOf slots the file holds: the layout's rooms in use.
    int roomCount = 0;
};

// "case" + last digit of caseNumber + "." + extension ("mas" for the day's files).
std::string caseFileName(long long caseNumber, const std::string& extension);
std::string cordFileName(long long caseNumber, const std::string& extension);

std::string caseFileBytes(const CaseRecord& record);
// Reads every number of a case file; roomCount is what the file's length says (lines - 38).
// A file too short to hold the fixed part raises "Input past end of file".
CaseRecord readCaseFile(const std::string& fileName);

std::string cordFileBytes(const CellMap& cells);
CellMap readCordFile(const std::string& fileName);

// The bytes become the whole of the file, written under a side name ("case1.ma$") and renamed
// over it, so the file is replaced whole or not at all; a failure removes the side file and
// raises the file error ("Disk full: case1.ma$").
void writeTextFile(const std::string& fileName, const std::string& bytes);

}  // namespace gh
