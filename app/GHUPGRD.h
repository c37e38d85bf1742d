#pragma once
// The maintenance run of Gravewood Hall: welcome screen, the day's cases, today's players.
namespace gh {

// Ends the process with exit code 0 when the run is done.
[[noreturn]] void RunUpgrade();

}  // namespace gh
