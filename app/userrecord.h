#pragma once
// "user.mdr": fixed 101-byte player records, record r at (r - 1) * 101, no header. The
// maintenance run touches the day stamp (mm-dd-yyyy at 40) and the daily fields at 70 to 80;
// every other byte is carried through.
#include <cstdint>
#include <string>
#include <string_view>

namespace gh {

constexpr int kUserRecordLength = 101;

struct UserField {
    int offset;
    int width;
};
constexpr UserField kDayStamp{40, 10};
constexpr UserField kDailyCount{70, 3};
constexpr UserField kDailyIndex{73, 2};
constexpr UserField kMapX{75, 3};
constexpr UserField kMapY{78, 3};

// The one record buffer: 101 bytes, all zero until read.
struct UserRecord {
    std::string bytes = std::string(kUserRecordLength, '\0');

    std::string field(UserField f) const { return bytes.substr(f.offset, f.width); }
    // Left-aligned, padded with blanks, cut to the field's width; nothing around it changes.
    void setField(UserField f, std::string_view text);
    std::string dayStamp() const { return field(kDayStamp); }
};

// A new day's play: dailyCount "0", dailyIndex " 1", the map position " 28", " 21".
void resetDailyFields(UserRecord& record);

// The user file open for random access with 101-byte records (created empty when missing).
int openUserFile(const std::string& fileName);
// A record at or beyond the end of the file reads as 101 zero bytes.
void readUserRecord(int fileNumber, int32_t record, UserRecord& buffer);
void writeUserRecord(int fileNumber, int32_t record, const UserRecord& buffer);
// Records that hold at least one byte of the file (a short last record counts).
int64_t userRecordsInFile(int fileNumber);

}  // namespace gh
