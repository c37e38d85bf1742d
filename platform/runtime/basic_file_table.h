#pragma once
// The program's table of file numbers (basic_file.h): what each open number is and what it holds
// read ahead or printed and not yet written. The machine's DOS keeps it for the life of the
// process, so it ends with the machine, and hands it a writer to the handles at the very end.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "platform/runtime/basic_file.h"

namespace pc {

class BasicFileTable final : public Dos::ProgramRecords {
  public:
    struct Entry {
        std::string name;
        FileMode mode = FileMode::Input;
        uint16_t handle = 0;
        int recordLength = 128;
        std::string in;  // read ahead
        size_t inPos = 0;
        bool hostEnd = false;  // the handle has nothing more to read
        std::string out;       // printed, not yet written
        bool lastShort = false;
    };
    std::array<std::unique_ptr<Entry>, 256> entries;

    // At the end of the process: each entry with something buffered goes to its file through
    // `flush`, its errors unreported.
    void flushAllQuietly(const std::function<void(Entry&)>& flush);
    // The same, through a writer straight to the handles (the DOS as it is being taken down).
    void flushAtEnd(
        const std::function<void(uint16_t handle, const std::string& bytes)>& write) override;
};

}  // namespace pc
