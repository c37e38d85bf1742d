#pragma once
#include <cstdint>
// The caller's time limit, the sysop's return key and the sysop's shell.
namespace lk {

// m: minutes left, just worked out by the caller. Warns at 5, 3 and 1; ends the door at 0.
void checkTimeLeft(float m);
[[noreturn]] void returnToBoard();
// deadline: the running input's inactivity deadline (seconds since midnight), renewed here.
void sysopShell(float& deadline);
// The 80 x 25 text screen of videoSegment to "LK40.BSV" and back; restoring deletes the file.
void saveScreen();
void restoreScreen();

// Minutes from now to logoffMinute, never below 0. logoffMinute counts from the midnight that
// began the call's day (DoorState callDay), so a call that runs past midnight keeps counting down.
float minutesLeftNow();
// The caller's clock reading as the door uses it: today as days since 1970-01-01 and the minute
// of the day, floor(seconds since midnight / 60), both from one side of midnight.
void readDayAndMinute(int32_t& day, int32_t& minute);

}  // namespace lk
