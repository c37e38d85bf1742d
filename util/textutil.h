#pragma once
// Small text helpers of the door's own.
#include <string>
#include <string_view>

namespace lk {

std::string trimBlanks(std::string_view text);

}  // namespace lk
