#pragma once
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

}  // namespace lk
