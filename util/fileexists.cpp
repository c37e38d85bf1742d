/*
 * Searches the directory for a name and gives -1 or 0; an unexpected search error also gives -1.
 */
#include "util/fileexists.h"

#include "platform/runtime/dos_api.h"

namespace lk {

float fileExists(const std::string& name) {
    pc::dos::FindData found;
    uint16_t error = pc::dos::findFirst(name, pc::dos::kAttrAll, found);
    return (error == pc::dos::kFileNotFound || error == pc::dos::kNoMoreFiles) ? 0.0f : -1.0f;
}

}  // namespace lk
