#pragma once
// A fixed-width text field: exactly N bytes. Assigning pads with blanks or cuts to N; a field
// that was never assigned holds N zero bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace lk {

template <std::size_t N>
class FixedText {
  public:
    FixedText() : bytes_(N, '\0') {}
    FixedText& operator=(std::string_view text) {
        bytes_.assign(text.substr(0, N));
        bytes_.resize(N, ' ');
        return *this;
    }
    const std::string& str() const { return bytes_; }
    operator const std::string&() const { return bytes_; }
    static constexpr std::size_t width() { return N; }
    friend bool operator==(const FixedText& a, std::string_view b) { return a.bytes_ == b; }

  private:
    std::string bytes_;
};

}  // namespace lk
