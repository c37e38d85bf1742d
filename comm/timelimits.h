#pragma once
namespace lk {

// m: minutes left, just worked out by the caller. Warns at 5, 3 and 1; ends the door at 0.
void checkTimeLeft(float m);
[[noreturn]] void returnToBoard();
// deadline: the running input's inactivity deadline (seconds since midnight), renewed here.
void sysopShell(float& deadline);
void saveScreen();
void restoreScreen();

}  // namespace lk
