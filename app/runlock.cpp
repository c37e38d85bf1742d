#include "app/runlock.h"

#include <cstdint>

#include "platform/runtime/DosApi.h"
#include "platform/runtime/FileError.h"
#include "util/doserror.h"

namespace gh {

namespace {

// Twenty more tries 100 ms apart: a scheduled run and a sysop's run that only just overlap
// go one after the other; a run that is in the middle of its work is not waited for.
constexpr uint16_t kLockRetries = 20;
constexpr uint16_t kLockDelay = 100;
// What DOS starts with; the door start-up sets its own when file sharing is there.
constexpr uint16_t kDosRetries = 3;
constexpr uint16_t kDosDelay = 1;

}  // namespace

void lockGameDirectory() {
    pc::dos::setSharingRetry(kLockRetries, kLockDelay);
    uint16_t handle = 0;
    const uint16_t err =
        pc::dos::openOrCreate(kRunLockFile, pc::dos::kReadWrite | pc::dos::kDenyAll, 0,
                              pc::dos::kIfExistsOpen | pc::dos::kIfMissingCreate, handle);
    pc::dos::setSharingRetry(kDosRetries, kDosDelay);
    if (err == pc::dos::kSharingViolation || err == pc::dos::kLockViolation)
        throw pc::FileError(kRunInProgress, "");
    if (err != 0) throw pc::FileError(lk::dosErrorMessage(err), kRunLockFile);
}

}  // namespace gh
