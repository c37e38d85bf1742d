// Feeds arbitrary bytes as CALLINFO.BBS through its reader, its write-back and a second reading
// of the file written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/dropfile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dropfuzz::Harness harness("callinfo");
    static const dropfuzz::Format format{"CALLINFO.BBS", "WILDCAT", lk::readCallInfo,
                                         lk::writeBackCallInfo, true};
    harness.run(format, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
