/*
 * Turns a case and its cell map into lines of numbers and back, and builds the names their files
 * go under. The two byte builders touch no disk; writeTextFile stores what they return. Each
 * reader loads the whole file as a list of numbers and picks values by position, so the order and
 * the fixed counts of zeros must stay the same in builder and reader.
 */
#include "app/casefiles.h"

#include <vector>

#include "platform/runtime/file_error.h"
#include "platform/runtime/number_text.h"
#include "util/fileguard.h"
#include "util/replacefile.h"

namespace gh {

namespace {

constexpr int kFixedLines = 38;  // 4 values, 11 partner slots, 3 + 20 zeros
constexpr int kCordZeros = 20;

char lastDigit(long long n) {
    // Case 10 gives '0', and case 11 gives '1' again, so it shares its names with case 1.
    return static_cast<char>('0' + (n < 0 ? -n : n) % 10);
}

std::vector<float> readAllNumbers(const std::string& fileName) {
    std::vector<float> values;
    lk::OpenedFile file(fileName, pc::FileMode::Input);
    while (!pc::files::eof(file.number()))
        values.push_back(static_cast<float>(pc::files::inputNumber(file.number())));
    file.close();
    return values;
}

}  // namespace

std::string caseFileName(long long caseNumber, const std::string& extension) {
    return std::string("case") + lastDigit(caseNumber) + "." + extension;
}

std::string cordFileName(long long caseNumber, const std::string& extension) {
    return std::string("cord") + lastDigit(caseNumber) + "." + extension;
}

std::string caseFileBytes(const CaseRecord& record) {
    std::string out;
    for (float v : {record.absentSuspect, record.loneSuspect, record.caseRoom, record.caseWeapon})
        out += pc::numberLine(v);
    for (float v : record.partnerOf) out += pc::numberLine(v);
    // The second bound keeps a roomCount above kRoomEntries from indexing past roomOf.
    for (int i = 1; i <= record.roomCount && i <= kRoomEntries; ++i)
        out += pc::numberLine(record.roomOf[i]);
    for (int i = 0; i < 23; ++i) out += pc::numberLine(0.0f);
    return out;
}

CaseRecord readCaseFile(const std::string& fileName) {
    std::vector<float> v = readAllNumbers(fileName);
    // Checked before any indexing: roomCount is derived from this length, and the upper limit
    // keeps it within roomOf.
    if (v.size() < static_cast<size_t>(kFixedLines) ||
        v.size() > static_cast<size_t>(kFixedLines + kRoomEntries))
        throw pc::FileError(v.size() < kFixedLines ? "Input past end of file" : "Bad file length",
                            fileName);
    CaseRecord record;
    record.absentSuspect = v[0];
    record.loneSuspect = v[1];
    record.caseRoom = v[2];
    record.caseWeapon = v[3];
    for (int i = 0; i <= 10; ++i) record.partnerOf[i] = v[4 + i];
    record.roomCount = static_cast<int>(v.size()) - kFixedLines;
    // Slot 1 is v[15], after 4 values and 11 partner slots. With 43 numbers roomCount is 5, and
    // the last room is v[19].
    for (int i = 1; i <= record.roomCount; ++i) record.roomOf[i] = v[14 + i];
    return record;
}

std::string cordFileBytes(const CellMap& cells) {
    std::string out;
    out.reserve((kCordZeros + kMapCells) * 5);
    for (int i = 0; i < kCordZeros; ++i) out += pc::numberLine(0.0f);
    for (float code : cells.codes) out += pc::numberLine(code);
    return out;
}

CellMap readCordFile(const std::string& fileName) {
    std::vector<float> v = readAllNumbers(fileName);
    // Only too few numbers are refused; extra ones after the map are ignored.
    if (v.size() < static_cast<size_t>(kCordZeros + kMapCells))
        throw pc::FileError("Input past end of file", fileName);
    CellMap cells;
    for (int i = 0; i < kMapCells; ++i) cells.codes[i] = v[kCordZeros + i];
    return cells;
}

void writeTextFile(const std::string& fileName, const std::string& bytes) {
    lk::replaceFile(fileName, bytes);
}

}  // namespace gh
