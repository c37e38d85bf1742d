// Feeds arbitrary bytes as PCBOARD.SYS through both record layouts: the PCB14 reader and, with
// the same bytes, the PCB12 reader (as PCB12 and as PCB121, by the input's length), each with
// its write-back and a second reading of the file written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/dropfile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dropfuzz::Harness harness("pcboard");
    static const dropfuzz::Format pcb14{"PCBOARD.SYS",      "PCB14", lk::readPcb14Drop,
                                        lk::writeBackPcb14, false,   false};
    static const dropfuzz::Format pcb12{"PCBOARD.SYS", "PCB12", lk::readPcb12Drop,
                                        lk::writeBackPcb12};
    static const dropfuzz::Format pcb121{"PCBOARD.SYS", "PCB121", lk::readPcb12Drop,
                                         lk::writeBackPcb12};
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    harness.run(pcb14, bytes);
    harness.run(size % 2 == 0 ? pcb12 : pcb121, bytes);
    return 0;
}
