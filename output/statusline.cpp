// Not built yet: stands in until this module is written.
#include "output/statusline.h"
#include <stdexcept>

namespace lk {

void DrawStatusLine() { throw std::logic_error("DrawStatusLine is not built yet"); }

}  // namespace lk
