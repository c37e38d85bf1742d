/*
 * Edits fixed-length player records in a random-access file. A caller opens the file, reads a
 * record into a buffer, changes fields there and writes the whole buffer back under the same
 * number.
 */
#include "app/userrecord.h"

#include "platform/runtime/basic_file.h"

namespace gh {

void UserRecord::setField(UserField f, std::string_view text) {
    std::string value(text.substr(0, f.width));
    // Cutting and then padding gives exactly f.width bytes, so the replacement never shifts later
    // fields: "0" in a width of 3 becomes "0" and two blanks.
    value.resize(f.width, ' ');
    bytes.replace(f.offset, f.width, value);
}

void resetDailyFields(UserRecord& record) {
    record.setField(kDailyCount, "0");
    record.setField(kDailyIndex, " 1");
    record.setField(kMapX, " 28");
    record.setField(kMapY, " 21");
}

int openUserFile(const std::string& fileName) {
    int f = pc::files::freeFile();
    pc::files::open(f, fileName, pc::FileMode::Random, pc::FileShare::Compatibility,
                    kUserRecordLength);
    return f;
}

void readUserRecord(int fileNumber, int32_t record, UserRecord& buffer) {
    pc::files::getRecord(fileNumber, record, buffer.bytes);
    buffer.bytes.resize(kUserRecordLength, '\0');
}

void writeUserRecord(int fileNumber, int32_t record, const UserRecord& buffer) {
    pc::files::putRecord(fileNumber, record, buffer.bytes);
}

int64_t userRecordsInFile(int fileNumber) {
    int64_t length = pc::files::lengthOf(fileNumber);
    // Rounds up: 102 bytes give 202 / 101 = 2 records, an empty file 0.
    return (length + kUserRecordLength - 1) / kUserRecordLength;
}

}  // namespace gh
