// Feeds arbitrary bytes as the door configuration file through start-up in local mode and the
// game's lines 5 to 8. Whatever comes in: the settings, a file error ("Input past end of file")
// or an orderly end of the process; never a crash or a hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/gameconfig.h"
#include "door/doorstate.h"
#include "door/libraryreset.h"
#include "door/startup.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/file_error.h"

namespace {

std::filesystem::path scratch() {
    auto dir =
        std::filesystem::temp_directory_path() / ("gh-fuzz-config-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = scratch();
    {
        std::ofstream out(dir / "GAME.CFG", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    pc::MachineOptions options;
    options.clock = std::make_shared<pc::ManualClock>();
    options.throwOnExit = true;
    options.workingDirectory = dir.string();
    options.commandTail = "GAME.CFG LOCAL2";
    pc::installMachine(options);
    lk::resetLibrary();
    try {
        lk::startDoor();
        int f = lk::configFileNumber();
        gh::settingsFrom(gh::readGameLines(f));
        pc::files::close(f);
    } catch (const pc::FileError&) {
    } catch (const pc::ProcessExit&) {
    }
    pc::files::closeAll();
    pc::uninstallMachine();
    return 0;
}
