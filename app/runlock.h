#pragma once
// One maintenance run at a time in a game directory: the run holds "ghupgrd.lck" open denying
// all sharing from the moment its configuration is read to its end. The sharing lock is a host
// lock, so a run that dies (kill -9 included) lets go of it with its last descriptor; the file
// itself stays, empty, and any user who may read it can take it next.
namespace gh {

inline constexpr const char* kRunLockFile = "ghupgrd.lck";
// Made and removed again at the start of a run that found the lock file there already.
inline constexpr const char* kProbeFile = "ghupgrd.$$$";
inline constexpr const char* kRunInProgress =
    "another maintenance run is in progress in this directory";
inline constexpr const char* kRunInProgressForCaller =
    "The nightly maintenance is running on another node. Please call back in a few minutes.";

// Takes the lock, waiting up to about two seconds for a run that is just finishing; otherwise
// ends the run with exit code 1, kRunInProgress for the sysop and kRunInProgressForCaller on a
// caller's line. A directory where the lock cannot be made is named as
// read-only. The handle stays open for the life of the process. Called after the door start-up,
// whose sharing retries it leaves as they were.
void lockGameDirectory();

}  // namespace gh
