#include "app/runlock.h"

#include <cstdint>
#include <string>

#include "door/hostmessages.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"

namespace gh {

namespace {

// Twenty more tries 100 ms apart: a scheduled run and a sysop's run that only just overlap
// go one after the other; a run that is in the middle of its work is not waited for.
constexpr uint16_t kLockRetries = 20;
constexpr uint16_t kLockDelay = 100;

// What the door start-up sets where file sharing is installed, and DOS's own otherwise: the
// settings the rest of the run works with.
void restoreSharingRetry() {
    if (pc::dos::version().major >= 3 && pc::dos::shareInstalled())
        pc::dos::setSharingRetry(5, 2);
    else
        pc::dos::setSharingRetry(3, 1);
}

// The directory the lock file is made in, for the messages.
std::string lockDirectory() {
    std::string path;
    if (pc::dos::trueName(kRunLockFile, path) != 0) return "the game directory";
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "the game directory" : path.substr(0, slash ? slash : 1);
}

bool readOnlyError(uint16_t err) {
    return err == pc::dos::kAccessDenied || err == pc::dos::kWriteProtected;
}

[[noreturn]] void refuseReadOnly(uint16_t err, const std::string& what, const char* fileName) {
    throw pc::FileError("The game directory " + lockDirectory() +
                            (err == pc::dos::kWriteProtected ? " is on a read-only file system"
                                                             : " is read-only to this user") +
                            ": " + what,
                        fileName);
}

// A lock file that was there already says nothing of the directory: a file made and removed
// again does, before the run changes anything. Errors other than a refusal are left to the
// files that meet them.
void checkDirectoryWritable() {
    pc::dos::remove(kProbeFile);  // one a run stopped at this moment left
    uint16_t handle = 0;
    uint16_t err = pc::dos::createNew(kProbeFile, 0, handle);
    if (err == 0) {
        pc::dos::close(handle);
        err = pc::dos::remove(kProbeFile);
    }
    if (readOnlyError(err)) refuseReadOnly(err, "the run cannot replace its files", "");
}

}  // namespace

void lockGameDirectory() {
    pc::dos::setSharingRetry(kLockRetries, kLockDelay);
    uint16_t handle = 0, action = 0;
    // Opened for reading only: a lock file another user left (a run as root) can still be
    // held, since denying all sharing works as well on a descriptor that only reads.
    const uint16_t err =
        pc::dos::openOrCreate(kRunLockFile, pc::dos::kReadOnly | pc::dos::kDenyAll, 0,
                              pc::dos::kIfExistsOpen | pc::dos::kIfMissingCreate, handle, &action);
    restoreSharingRetry();
    if (err == 0) {
        if (action != 2) checkDirectoryWritable();  // made just now: the directory is writable
        return;
    }
    // The caller of a second node is told why the door ends at once, in words of the caller's.
    if (err == pc::dos::kSharingViolation || err == pc::dos::kLockViolation)
        lk::refuseRun(kRunInProgress, kRunInProgressForCaller);
    uint8_t attributes = 0;
    const bool exists = pc::dos::getAttributes(kRunLockFile, attributes) == 0;
    if (!exists && readOnlyError(err))
        refuseReadOnly(err, "the run's lock cannot be made", kRunLockFile);
    if (exists && err == pc::dos::kAccessDenied && (attributes & pc::dos::kAttrDirectory) == 0)
        throw pc::FileError("The run's lock file is another user's and cannot be read (remove it)",
                            kRunLockFile);
    throw pc::FileError(pc::files::openErrorMessage(err, kRunLockFile), kRunLockFile);
}

}  // namespace gh
