#pragma once
// The local screen's two windows: 1 the door window (rows 1-23), 2 the status window (rows 24-25).
// Window operations return a status: 0 done, -1 handle not 1 or 2, -10 page above 3,
// -11 window not defined yet.
#include <cstdint>
#include <string_view>

namespace lk {

int WinDefine(int handle, int page, int top, int left, int bottom, int right);
int WinAnsiOn(int handle);
int WinWrite(int handle, std::string_view text);
// Every byte stored as its character, none acted on (no control code, no ANSI sequence): how what
// a caller typed is shown to the sysop, so a caller can neither blank nor move the sysop's screen.
int WinWriteTyped(int handle, std::string_view text);
int WinGetCursor(int handle, int& row, int& col);
int WinLocate(int handle, int row, int col);
int WinClear(int handle);
int WinSetAttribute(int handle, int attribute);

uint8_t MakeAttribute(float fg, float bg);

// Wrappers on the active window (DoorState activeWindow).
void SetLocalColor(float fg, float bg);
void LocalWrite(std::string_view text, float lineEnd);
void LocalWriteTyped(std::string_view text);
void LocalLocate(float row, float col);
void PadToColumn(float col);

}  // namespace lk
