// Not built yet: stands in until this module is written.
#include "output/lineoutput.h"
#include <stdexcept>

namespace lk {

void PrintLine(std::string_view /*text*/, float /*beep*/, float /*lineEnds*/, float /*colour*/) { throw std::logic_error("PrintLine is not built yet"); }
void EmitText(std::string_view /*text*/) { throw std::logic_error("EmitText is not built yet"); }
void ColorSequence(std::string& /*seq*/, float /*fg*/, float /*bg*/) { throw std::logic_error("ColorSequence is not built yet"); }
std::string AnsiColorString(float /*fg*/, float /*bg*/) { throw std::logic_error("AnsiColorString is not built yet"); }
void Beep() { throw std::logic_error("Beep is not built yet"); }
void NewLines(float /*n*/) { throw std::logic_error("NewLines is not built yet"); }

}  // namespace lk
