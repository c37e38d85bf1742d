#pragma once
// Turns the bytes a terminal sends for its keys (xterm, tmux, rxvt and the Linux console) into the
// keys a PC keyboard BIOS returns: scan code << 8 | ASCII. Extended keys have ASCII 0 (F1 is
// 3B00h, Alt-X 2D00h, Up 4800h). ESC alone is told from the start of a sequence by a short wait.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class KeyDecoder {
  public:
    // How long a lone ESC (or an unfinished sequence) waits for the rest.
    static constexpr int64_t kEscapeWaitMs = 50;

    // lineFeedIsEnter: bytes from a pipe, where LF ends a line as Enter does.
    explicit KeyDecoder(bool lineFeedIsEnter = false) : lineFeedIsEnter_(lineFeedIsEnter) {}

    // Adds bytes received at nowMs and returns the keys that are complete.
    std::vector<uint16_t> feed(std::string_view bytes, int64_t nowMs);
    // Keys whose wait has run out by nowMs (a lone ESC becomes the Escape key).
    std::vector<uint16_t> expire(int64_t nowMs);
    bool waiting() const { return !pending_.empty(); }
    // When the held bytes must be decided; only meaningful while waiting().
    int64_t deadlineMs() const { return pendingSinceMs_ + kEscapeWaitMs; }

    // The BIOS key of a plain byte (a letter with its scan code, CR as Enter, 7Fh as backspace).
    static uint16_t plainKey(uint8_t byte);
    // The Alt key of a letter or digit; 0 when the byte has none.
    static uint16_t altKey(uint8_t byte);

  private:
    // Decodes one key from the front of pending_; returns the bytes used, 0 when more are needed.
    size_t decodeOne(bool final, std::vector<uint16_t>& out);
    size_t decodeEscape(bool final, std::vector<uint16_t>& out);

    bool lineFeedIsEnter_;
    std::string pending_;
    int64_t pendingSinceMs_ = 0;
};

}  // namespace pc
