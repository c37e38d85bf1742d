// Not built yet: stands in until this module is written.
#include "output/screen.h"
#include <stdexcept>

namespace lk {

void ClearScreen() { throw std::logic_error("ClearScreen is not built yet"); }
void GotoXY(float /*row*/, float /*col*/) { throw std::logic_error("GotoXY is not built yet"); }
void ShowFile(const std::string& /*name*/, float /*graphicsVariant*/, float /*pagePause*/, float /*waitAtEnd*/) { throw std::logic_error("ShowFile is not built yet"); }
void PollLocalKey(float& /*flag*/, std::string& /*key*/) { throw std::logic_error("PollLocalKey is not built yet"); }

}  // namespace lk
