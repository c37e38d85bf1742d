// Feeds arbitrary bytes as "murder1.leg" through the layout reader, the layout limits and, for a
// layout within them, the case generator. Whatever comes in: a file error or a limit named, or
// a case whose every item lies where the rules put it; never a crash or an endless draw.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/casegenerator.h"
#include "app/layoutfile.h"
#include "app/nametables.h"
#include "door/libraryreset.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/file_error.h"

namespace {

std::filesystem::path setUp() {
    auto dir =
        std::filesystem::temp_directory_path() / ("gh-fuzz-layout-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    pc::MachineOptions options;
    options.clock = std::make_shared<pc::ManualClock>();
    options.throwOnExit = true;
    options.workingDirectory = dir.string();
    pc::installMachine(options);
    lk::resetLibrary();
    return dir;
}

void checkCase(const gh::CaseRecord& c, const gh::Layout& layout) {
    if (c.loneSuspect == c.absentSuspect || c.roomOf[int(c.absentSuspect)] != 0) std::abort();
    if (c.caseRoom < 1 || c.caseRoom > layout.roomCount) std::abort();
    int scenes = 0;
    const gh::RoomEntry& room = layout.room(int(c.caseRoom));
    for (int x = 1; x <= gh::kMapWidth; ++x)
        for (int y = 1; y <= gh::kMapHeight; ++y) {
            float v = layout.cells.at(x, y);
            if (v >= 11 && v <= 20 && (x < 2 || x > 54 || y < 2 || y > 20)) std::abort();
            if (v == gh::kSceneMarker) {
                ++scenes;
                if (x < room.x1 || x >= room.x2 || y < room.y1 || y >= room.y2) std::abort();
            }
        }
    if (scenes != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = setUp();
    {
        std::ofstream out(dir / "murder1.leg", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        gh::Layout layout = gh::readLayout("murder1.leg");
        if (!gh::layoutProblem(layout).empty()) return 0;
        double clock = static_cast<double>(size);
        lk::TimeSeededRandom random([&clock] { return clock; });
        for (int i = 0; i < 3; ++i, clock += 0.055)
            checkCase(gh::GenerateCase(layout, random), layout);
    } catch (const pc::FileError&) {
        // A short file, or a layout whose small room the items keep covering: both named.
    }
    pc::files::closeAll();
    return 0;
}
