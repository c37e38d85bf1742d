#pragma once
// A caller whose terminal shows UTF-8: the door's CP437 bytes go out as the characters they are
// (the table the local console draws with), the form feed that clears the screen as the ANSI
// sequences that do so there, and what the caller types arrives as CP437.
#include <cstdint>
#include <string>

#include "platform/host/line_filter.h"

namespace pc {

class Utf8Filter final : public ByteFilter {
  public:
    void fromHost(uint8_t byte, std::string& toDoor, std::string& toHost) override;
    void fromDoor(uint8_t byte, std::string& toHost) override;
    std::string name() const override { return "utf8"; }

  private:
    char32_t code_ = 0;
    int missing_ = 0;  // continuation bytes still to come
};

}  // namespace pc
