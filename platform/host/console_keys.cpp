#include "platform/host/console_keys.h"

#include <cstdlib>

#include "platform/host/cp437.h"

namespace pc {

namespace {

constexpr uint16_t key(uint8_t scan, uint8_t ascii = 0) {
    return uint16_t((scan << 8) | ascii);
}

// Scan codes of the US keyboard for the printable ASCII characters 20h-7Eh.
constexpr uint8_t kScanOf[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,
};

constexpr uint16_t kEscape = key(0x01, 0x1B);
constexpr uint16_t kUp = key(0x48), kDown = key(0x50), kLeft = key(0x4B), kRight = key(0x4D);
constexpr uint16_t kHome = key(0x47), kEnd = key(0x4F), kPgUp = key(0x49), kPgDn = key(0x51);
constexpr uint16_t kIns = key(0x52), kDel = key(0x53);
constexpr uint16_t kF[13] = {0,         key(0x3B), key(0x3C), key(0x3D), key(0x3E),
                             key(0x3F), key(0x40), key(0x41), key(0x42), key(0x43),
                             key(0x44), key(0x85), key(0x86)};

// CSI n ~ as xterm, tmux and the Linux console send it.
uint16_t tildeKey(int n) {
    switch (n) {
        case 1:
        case 7:
            return kHome;
        case 2:
            return kIns;
        case 3:
            return kDel;
        case 4:
        case 8:
            return kEnd;
        case 5:
            return kPgUp;
        case 6:
            return kPgDn;
        case 11:
            return kF[1];
        case 12:
            return kF[2];
        case 13:
            return kF[3];
        case 14:
            return kF[4];
        case 15:
            return kF[5];
        case 17:
            return kF[6];
        case 18:
            return kF[7];
        case 19:
            return kF[8];
        case 20:
            return kF[9];
        case 21:
            return kF[10];
        case 23:
            return kF[11];
        case 24:
            return kF[12];
        default:
            return 0;
    }
}

// The final letter of CSI or SS3 (ESC O) sequences.
uint16_t letterKey(char c) {
    switch (c) {
        case 'A':
            return kUp;
        case 'B':
            return kDown;
        case 'C':
            return kRight;
        case 'D':
            return kLeft;
        case 'H':
            return kHome;
        case 'F':
            return kEnd;
        case 'P':
            return kF[1];
        case 'Q':
            return kF[2];
        case 'R':
            return kF[3];
        case 'S':
            return kF[4];
        default:
            return 0;
    }
}

// xterm's modifier parameter ("1;2P", "21;5~"): 2 Shift, 3 Alt, 5 Ctrl, and sums of them. F1-F10
// with Shift, Ctrl or Alt are keys of their own on a PC (Shift-F1 5400h, Ctrl-F1 5E00h, Alt-F1
// 6800h); other keys keep their plain code.
uint16_t withModifier(uint16_t k, const std::string& params) {
    const size_t semicolon = params.find(';');
    if (semicolon == std::string::npos) return k;
    const int m = std::atoi(params.c_str() + semicolon + 1) - 1;
    const uint8_t scan = uint8_t(k >> 8);
    if (m <= 0 || (k & 0xFF) != 0 || scan < 0x3B || scan > 0x44) return k;
    if (m & 2) return uint16_t((scan + 0x2D) << 8);  // Alt
    if (m & 4) return uint16_t((scan + 0x23) << 8);  // Ctrl
    if (m & 1) return uint16_t((scan + 0x19) << 8);  // Shift
    return k;
}

// The length of a complete UTF-8 character starting at s, 0 when more bytes are needed, -1 when
// the bytes are not UTF-8.
int utf8Length(std::string_view s, char32_t& ch) {
    const uint8_t b = uint8_t(s[0]);
    int n;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        ch = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        ch = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        ch = b & 0x07;
    } else {
        return -1;
    }
    for (int i = 1; i < n; ++i) {
        if (size_t(i) >= s.size()) return 0;
        const uint8_t c = uint8_t(s[i]);
        if ((c & 0xC0) != 0x80) return -1;
        ch = (ch << 6) | (c & 0x3F);
    }
    return n;
}

}  // namespace

uint16_t KeyDecoder::plainKey(uint8_t b) {
    if (b >= 0x20 && b < 0x7F) return key(kScanOf[b - 0x20], b);
    switch (b) {
        case 0x0D:
            return key(0x1C, 0x0D);
        case 0x0A:
            return key(0x24, 0x0A);  // Ctrl-Enter / Ctrl-J
        case 0x08:
        case 0x7F:
            return key(0x0E, 0x08);
        case 0x09:
            return key(0x0F, 0x09);
        case 0x1B:
            return kEscape;
        case 0x00:
            return key(0x03, 0x00);  // Ctrl-@
        default:
            break;
    }
    if (b < 0x20) return key(kScanOf['a' + b - 1 - 0x20], b);  // Ctrl-letter: the letter's scan
    return key(0, b);                                          // a PC character typed as Alt-nnn
}

uint16_t KeyDecoder::altKey(uint8_t b) {
    if (b >= 'A' && b <= 'Z') b = uint8_t(b - 'A' + 'a');
    if (b >= 'a' && b <= 'z') return key(kScanOf[b - 0x20]);
    if (b >= '1' && b <= '9') return key(uint8_t(0x78 + b - '1'));
    if (b == '0') return key(0x81);
    if (b == '-') return key(0x82);
    if (b == '=') return key(0x83);
    return 0;
}

std::vector<uint16_t> KeyDecoder::feed(std::string_view bytes, int64_t nowMs) {
    if (pending_.empty()) pendingSinceMs_ = nowMs;
    pending_.append(bytes);
    std::vector<uint16_t> out;
    while (!pending_.empty()) {
        const size_t used = decodeOne(false, out);
        if (used == 0) break;
        pending_.erase(0, used);
        pendingSinceMs_ = nowMs;
    }
    return out;
}

std::vector<uint16_t> KeyDecoder::expire(int64_t nowMs) {
    std::vector<uint16_t> out;
    if (pending_.empty() || nowMs < deadlineMs()) return out;
    while (!pending_.empty()) {
        const size_t used = decodeOne(true, out);
        pending_.erase(0, used ? used : 1);
    }
    return out;
}

size_t KeyDecoder::decodeOne(bool final, std::vector<uint16_t>& out) {
    const uint8_t b = uint8_t(pending_[0]);
    if (b == 0x1B) return decodeEscape(final, out);
    if (b == 0x0A && lineFeedIsEnter_) {
        out.push_back(plainKey(0x0D));
        return 1;
    }
    if (b < 0x80) {
        out.push_back(plainKey(b));
        return 1;
    }
    // A UTF-8 character that the PC character set has comes as that character.
    char32_t ch = 0;
    const int n = utf8Length(pending_, ch);
    if (n == 0 && !final) return 0;
    if (n > 0) {
        const int code = cp437::fromUnicode(ch);
        if (code > 0) out.push_back(key(0, uint8_t(code)));
        return size_t(n);
    }
    // Otherwise a high byte is a meta key: the terminal set bit 7 for Alt.
    if (const uint16_t alt = altKey(b & 0x7F)) out.push_back(alt);
    return 1;
}

size_t KeyDecoder::decodeEscape(bool final, std::vector<uint16_t>& out) {
    const std::string_view s = pending_;
    if (s.size() == 1) {
        if (!final) return 0;
        out.push_back(kEscape);
        return 1;
    }
    const uint8_t second = uint8_t(s[1]);
    if (second == '[' || second == 'O') {
        // Linux console F1-F5: ESC [ [ A..E
        if (second == '[' && s.size() >= 3 && s[2] == '[') {
            if (s.size() < 4) {
                if (final) return s.size();
                return 0;
            }
            const char c = s[3];
            if (c >= 'A' && c <= 'E') out.push_back(kF[c - 'A' + 1]);
            return 4;
        }
        // Parameters and intermediates, then a final byte 40h-7Eh.
        size_t i = 2;
        while (i < s.size() && uint8_t(s[i]) >= 0x20 && uint8_t(s[i]) <= 0x3F) ++i;
        if (i >= s.size()) {
            if (!final) return 0;
            if (s.size() == 2) {  // ESC [ or ESC O on its own: Alt-[ has no key; ESC O is Alt-O
                if (second == 'O') out.push_back(altKey('O'));
                return 2;
            }
            return s.size();  // an unfinished sequence is dropped whole
        }
        const char finalByte = s[i];
        const std::string params(s.substr(2, i - 2));
        uint16_t k = 0;
        if (finalByte == '~') {
            k = tildeKey(std::atoi(params.c_str()));
        } else if (uint8_t(finalByte) >= 0x40 && uint8_t(finalByte) <= 0x7E) {
            k = letterKey(finalByte);
            // Keypad Enter in application mode.
            if (second == 'O' && finalByte == 'M') k = plainKey(0x0D);
        }
        if (k) out.push_back(withModifier(k, params));
        return i + 1;
    }
    if (second == 0x1B) {  // ESC ESC: the first is the Escape key on its own
        out.push_back(kEscape);
        return 1;
    }
    if (const uint16_t alt = altKey(second)) {
        out.push_back(alt);
        return 2;
    }
    // ESC then anything else: the Escape key, and the byte in its own right.
    out.push_back(kEscape);
    return 1;
}

}  // namespace pc
