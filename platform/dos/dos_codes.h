#pragma once
// The numbers DOS and its programs share: error codes (AX with carry), open modes (AL of 3Dh,
// BL of 6Ch), 6Ch's actions and file attributes; the entry a directory search gives and the
// interpreter 4B00h runs.
#include <cstdint>
#include <string>

namespace pc::dos {

// DOS error codes.
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kNotEnoughMemory = 8;
constexpr uint16_t kInvalidFormat = 11;
constexpr uint16_t kInvalidAccess = 12;
constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kWriteProtected = 19;
constexpr uint16_t kDriveNotReady = 21;
constexpr uint16_t kWriteFault = 29;
constexpr uint16_t kReadFault = 30;
constexpr uint16_t kGeneralFailure = 31;
constexpr uint16_t kSharingViolation = 32;
constexpr uint16_t kLockViolation = 33;
// 26 (unknown media type): the name is no disk file but a FIFO, a socket or a device.
constexpr uint16_t kNotDiskFile = 26;
constexpr uint16_t kDiskFull = 39;  // reported by the file layer when a write comes up short
constexpr uint16_t kFileExists = 80;

// Open modes (AL of 3Dh): access in bits 0-2, sharing in bits 4-6.
constexpr uint8_t kReadOnly = 0x00;
constexpr uint8_t kWriteOnly = 0x01;
constexpr uint8_t kReadWrite = 0x02;
constexpr uint8_t kShareCompat = 0x00;
constexpr uint8_t kDenyAll = 0x10;
constexpr uint8_t kDenyWrite = 0x20;
constexpr uint8_t kDenyRead = 0x30;
constexpr uint8_t kDenyNone = 0x40;

// 6Ch's action (DL): low nibble when the file exists (0 fail, 1 open, 2 empty it), high nibble
// when it does not (0 fail, 1 create).
constexpr uint8_t kIfExistsOpen = 0x01;
constexpr uint8_t kIfExistsTruncate = 0x02;
constexpr uint8_t kIfMissingCreate = 0x10;

// File attributes.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrAll = 0x3F;

// An entry a directory search (4Eh, 4Fh) gives in the DTA.
struct FindData {
    uint8_t attributes = 0;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
    std::string name;           // as the directory holds it
    uint8_t reserved[21] = {};  // DOS's search state in the DTA
};

// The command interpreter's path (COMSPEC): the user's shell. 4B00h runs it for COMMAND.COM.
std::string commandInterpreter();

}  // namespace pc::dos
