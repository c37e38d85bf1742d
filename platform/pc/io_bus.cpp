/*
 * Changes the owner of port ranges, dropping any shown plain-read byte along with it.
 */
#include "platform/pc/io_bus.h"

namespace pc {

IoBus::IoBus() : map_(0x10000), plain_(0x10000) {}

void IoBus::claim(uint16_t first, uint16_t last, IoDevice* device) {
    // The counter is 32 bits wide: 16 would wrap and never pass FFFFh.
    for (uint32_t p = first; p <= last; ++p) {
        map_[p] = device;
        plain_[p] = nullptr;
    }
}

void IoBus::release(uint16_t first, uint16_t last, IoDevice* device) {
    for (uint32_t p = first; p <= last; ++p)
        if (!device || map_[p] == device) {
            map_[p] = nullptr;
            plain_[p] = nullptr;
        }
}

}  // namespace pc
