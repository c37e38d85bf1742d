/*
 * Maps a DOS error code to fixed English text through one switch, with no state and no failure of
 * its own.
 */
#include "util/doserror.h"

#include "platform/runtime/dos_api.h"

namespace lk {

std::string dosErrorMessage(uint16_t code) {
    namespace d = pc::dos;
    switch (code) {
        case d::kFileNotFound:
            return "File not found";
        case d::kPathNotFound:
            return "Path not found";
        case d::kTooManyOpenFiles:
            return "Too many files";
        case d::kAccessDenied:
            return "Permission denied";
        // A refused open and a locked region read the same to the sysop.
        case d::kSharingViolation:
        case d::kLockViolation:
            return "File in use by another program";
        case d::kInvalidHandle:
            return "Bad file number";
        case d::kDiskFull:
            return "Disk full";
        case d::kFileExists:
            return "File already exists";
        case d::kNotDiskFile:
            return "Not a regular file";
        // Any code without a case ends here, so callers test for success before asking for words.
        default:
            return "Device I/O error";
    }
}

}  // namespace lk
