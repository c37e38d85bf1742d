#pragma once
// The maintenance run of Gravewood Hall: welcome screen, the day's cases, today's players.
#include <string>

#include "app/userrecord.h"

namespace gh {

inline constexpr const char* kProgramTitle = "Gravewood Hall Upgrade to 1.40 to 1.50";
inline constexpr const char* kProgramVersion = "1.0";
inline constexpr const char* kUserFile = "user.mdr";
inline constexpr const char* kDailyFile = "Daily.fil";

// Ends the process with exit code 0 when the run is done.
[[noreturn]] void RunUpgrade();

// The player in `record`, record number r of the open user file, played today: reset the daily
// fields, write the record back and copy cases 1 to casesPerDay to the player's own copies.
void RefreshPlayerCases(UserRecord& record, int userFile, long long r, float casesPerDay);

// The user pass: every record from 1 to userCount that holds today's date (taken once, when the
// pass starts) gets its fresh copies.
void RunUserPass(float userCount, float casesPerDay);

}  // namespace gh
