#pragma once
// The sysop's words for a DOS error code, as the file layer reports them.
#include <cstdint>
#include <string>

namespace lk {

std::string dosErrorMessage(uint16_t code);

}  // namespace lk
