#pragma once
// Whether a name is there, as a DOS program asks: a directory search for it.
#include <string>

namespace lk {

// -1 when a directory search (every attribute) finds the name, else 0; only DOS errors 2 and 18
// count as missing.
float fileExists(const std::string& name);

}  // namespace lk
