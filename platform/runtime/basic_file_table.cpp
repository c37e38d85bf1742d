/*
 * Goes through the file numbers' unwritten output as the process ends: one pass swallows each
 * entry's FileError so that the rest still get their turn, the other clears each buffer once the
 * writer has had it.
 */
#include "platform/runtime/basic_file_table.h"

#include "platform/runtime/file_error.h"

namespace pc {

void BasicFileTable::flushAllQuietly(const std::function<void(Entry&)>& flush) {
    for (auto& e : entries) {
        if (!e || e->out.empty()) continue;
        try {
            flush(*e);
        } catch (const FileError&) {
            // the process is ending: nothing left to tell
        }
    }
}

void BasicFileTable::flushAtEnd(
    const std::function<void(uint16_t handle, const std::string& bytes)>& write) {
    for (auto& e : entries) {
        if (!e || e->out.empty()) continue;
        write(e->handle, e->out);
        e->out.clear();
    }
}

}  // namespace pc
