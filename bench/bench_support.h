#pragma once
// What the door benchmarks set up alike: a headless machine on the host clock, and the door as
// start-up leaves it for the bench's caller.
#include <cstdint>
#include <filesystem>

#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "door/libraryreset.h"
#include "output/localwindow.h"
#include "platform/pc/machine.h"

namespace benchsupport {

// A machine with no terminal, working in dir, whose process exit throws pc::ProcessExit.
inline pc::Machine& installHeadless(const std::filesystem::path& dir) {
    pc::MachineOptions options;
    options.throwOnExit = true;
    options.workingDirectory = dir.string();
    return pc::installMachine(options);
}

// A fresh door state for BENCH CALLER: every character allowed, no keyboard timeout to speak
// of, two hours left, the door window on rows 1 to 23 and the status line below it, both taking
// ANSI. The caller's line and terminal are the benchmark's to set.
inline lk::DoorState& startBenchCaller() {
    lk::resetLibrary();
    lk::DoorState& d = lk::door();
    d.userName = "BENCH CALLER";
    d.defaultForeground = 11;
    d.keyboardTimeout = 3600;
    for (int c = 1; c <= 255; ++c) d.allowedChars += static_cast<char>(c);
    d.allAllowedChars = d.allowedChars;
    d.videoSegment = 0xB800;
    lk::WinDefine(1, 0, 1, 1, 23, 80);
    lk::WinDefine(2, 0, 24, 1, 25, 80);
    lk::WinAnsiOn(1);
    lk::WinAnsiOn(2);
    d.activeWindow = 1;
    int32_t day = 0, minute = 0;
    lk::readDayAndMinute(day, minute);
    d.callDay = day;
    d.logoffMinute = static_cast<float>(minute + 120);
    return d;
}

}  // namespace benchsupport
