#pragma once
#include <string>
#include <string_view>

namespace lk {
// name is the whole span with both "@" signs, e.g. "@USER@".
std::string ExpandMacro(std::string_view name);
}  // namespace lk
