#include "platform/host/shown_text.h"

namespace pc {

namespace {

void appendShown(std::string& out, unsigned char c) {
    if (c < 0x20 || c == 0x7F) {
        out += '^';
        out += static_cast<char>(c == 0x7F ? '?' : c + 0x40);
    } else if (c >= 0x80 && c <= 0x9F) {
        // CP437 letters, but C1 controls (CSI among them) to a terminal that takes 8-bit codes.
        static const char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    } else {
        out += static_cast<char>(c);
    }
}

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) appendShown(out, static_cast<unsigned char>(c));
    return out;
}

}  // namespace

std::string shownText(std::string_view text, std::size_t limit) {
    constexpr std::string_view kCut = " ... ";
    if (text.size() <= limit) return escaped(text);
    if (limit <= kCut.size() + 2) return escaped(text.substr(0, limit));
    // Most of the room for the start (the message's own words and the name's beginning), the
    // rest for the end (what became of the file).
    const std::size_t tail = (limit - kCut.size()) / 3;
    const std::size_t head = limit - kCut.size() - tail;
    return escaped(text.substr(0, head)) + std::string(kCut) +
           escaped(text.substr(text.size() - tail));
}

}  // namespace pc
