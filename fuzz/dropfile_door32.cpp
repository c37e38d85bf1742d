// Feeds arbitrary bytes as DOOR32.SYS through its reader and the shutdown's (empty) write-back: the
// BBS's file must keep its bytes, and a second reading must give the same call.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/dropfile_fuzz.h"

namespace {

void neverWrittenBack() {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dropfuzz::Harness harness("door32");
    static const dropfuzz::Format format{
        "DOOR32.SYS", "DOOR32", lk::readDoor32, neverWrittenBack, false, false, true};
    harness.run(format, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
