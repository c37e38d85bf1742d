#include "platform/host/utf8_filter.h"

#include "platform/host/cp437.h"

namespace pc {

namespace {

// The codes below 20h a terminal acts on, which pass as they are: NUL (padding), BEL, BS, TAB,
// LF, CR and ESC (so ANSI sequences, all of whose other bytes are printable ASCII, pass whole).
// The others (01h a face, 0Eh a note, ...) are the PC's graphics and are shown as such; sent raw,
// SO and SI would even switch the terminal's character set. FF is the door's clear screen: see
// fromDoor.
bool terminalActsOn(uint8_t byte) {
    switch (byte) {
        case 0x00:
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0D:
        case 0x1B:
            return true;
        default:
            return false;
    }
}

}  // namespace

void Utf8Filter::fromDoor(uint8_t byte, std::string& toHost) {
    // A PC terminal program clears the screen on FF; the terminals that show UTF-8 take it as a
    // line feed and would draw the next screen under what was there. They clear on ANSI's home
    // and erase-display instead.
    if (byte == 0x0C) {
        toHost += "\x1b[H\x1b[2J";
        return;
    }
    if (byte < 0x80 && (byte >= 0x20 || terminalActsOn(byte)))
        toHost += char(byte);
    else
        toHost += cp437::utf8(byte);
}

void Utf8Filter::fromHost(uint8_t byte, std::string& toDoor, std::string& /*toHost*/) {
    if (byte < 0x80) {
        missing_ = 0;  // a character cut short is dropped; this byte is one of its own
        toDoor += char(byte);
        return;
    }
    if ((byte & 0xC0) == 0x80) {
        if (missing_ == 0) return;  // a stray continuation byte
        code_ = code_ << 6 | (byte & 0x3F);
        if (--missing_ > 0) return;
        // A typed character with a PC form above the control codes arrives as that byte. One
        // whose form is a control code's glyph (a face is 01h) is dropped rather than act as a
        // control key; so is one the PC has no form for.
        const int code = cp437::fromUnicode(code_);
        if (code >= 0x80) toDoor += char(code);
        return;
    }
    if ((byte & 0xE0) == 0xC0) {
        code_ = byte & 0x1F, missing_ = 1;
    } else if ((byte & 0xF0) == 0xE0) {
        code_ = byte & 0x0F, missing_ = 2;
    } else if ((byte & 0xF8) == 0xF0) {
        code_ = byte & 0x07, missing_ = 3;
    } else {
        missing_ = 0;  // not UTF-8
    }
}

}  // namespace pc
