// Feeds arbitrary bytes as DORINFO1.DEF through its reader, its write-back and a second reading
// of the file written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/dropfile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dropfuzz::Harness harness("dorinfo");
    static const dropfuzz::Format format{"DORINFO1.DEF", "RBBS", lk::readDorinfo,
                                         lk::writeBackDorinfo};
    harness.run(format, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
