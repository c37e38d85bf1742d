#pragma once
namespace lk {
// LOCAL asks the caller's name and the ANSI question on the console; LOCAL2 logs the sysop on.
void localLogon();
}  // namespace lk
