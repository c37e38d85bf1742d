#pragma once
#include <string>

namespace lk {

void ClearScreen();
void GotoXY(float row, float col);
void ShowFile(const std::string& name, float graphicsVariant, float pagePause, float waitAtEnd);
// key: the waiting local key or empty (an extended key is 0 and the scan code); flag 1 or 0.
void PollLocalKey(float& flag, std::string& key);

}  // namespace lk
