#pragma once
// One maintenance run at a time in a game directory: the run holds "ghupgrd.lck" open denying
// all sharing from its start to its end. The sharing lock is a host lock, so a run that dies
// (kill -9 included) lets go of it with its last descriptor; the file itself stays, empty.
namespace gh {

inline constexpr const char* kRunLockFile = "ghupgrd.lck";
inline constexpr const char* kRunInProgress =
    "another maintenance run is in progress in this directory";

// Takes the lock, waiting up to about two seconds for a run that is just finishing; otherwise
// raises a file error with kRunInProgress. The handle stays open for the life of the process.
void lockGameDirectory();

}  // namespace gh
