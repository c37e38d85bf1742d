#pragma once
namespace lk {
// The orderly end of a live door: closing sequence, drop file written back, port released.
[[noreturn]] void closeDoor();
}  // namespace lk
