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

// The players' copies a pass could not make: how many, and the first with its DOS error.
struct FailedCopies {
    int count = 0;
    std::string firstTarget;
    std::string firstWhy;
    void note(const std::string& target, const std::string& why);
    // "2 players' copies could not be made, the first case1.7 (Disk full)"
    std::string message() const;
};

// The player in `record`, record number r of the open user file, played today: reset the daily
// fields, write the record back and copy cases 1 to casesPerDay to the player's own copies; a
// copy that fails is noted in `failed`.
void RefreshPlayerCases(UserRecord& record, int userFile, long long r, float casesPerDay,
                        FailedCopies& failed);

// The user pass: every record from 1 to userCount that holds today's date (taken once, when the
// pass starts) gets its fresh copies. When copies failed, the pass still makes every other one
// and then raises a file error naming how many and the first.
void RunUserPass(float userCount, float casesPerDay);

}  // namespace gh
