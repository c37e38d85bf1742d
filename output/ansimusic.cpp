/*
 * Turns a music string into timed tones, sends the string to the caller and can sound the tones on
 * the PC speaker. Parsing is one pass in which octave, length, tempo and articulation persist from
 * command to command, so order in the string matters. The result is a flat list where frequency 0
 * means silence. Playback walks that list and blocks until each tone's time is up.
 */
#include "output/ansimusic.h"

#include <cctype>
#include <cmath>

#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "platform/runtime/pc.h"

namespace lk {

namespace {

class MusicReader {
  public:
    explicit MusicReader(std::string_view text) : text_(text) {}
    // Call this before next(), which reads without a bounds check; it also skips the blanks
    // between commands.
    bool done() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        return pos_ >= text_.size();
    }
    char next() {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++])));
    }
    bool peekIs(char c) {
        return pos_ < text_.size() && std::toupper(static_cast<unsigned char>(text_[pos_])) == c;
    }
    // A number right here, or -1.
    int number() {
        // -1 keeps a missing number apart from a written 0. Digits past the cap are still
        // consumed, so a long number can't overflow or leave digits behind.
        int value = -1;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = (value < 0 ? 0 : value) * 10 + (text_[pos_++] - '0');
            if (value > 100000) value = 100000;
        }
        return value;
    }
    int dots() {
        int n = 0;
        while (peekIs('.')) ++pos_, ++n;
        return n;
    }

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

constexpr int kNoteOffsets[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C

// Note 58 is A of octave 4 (4 * 12 + 9 + 1), hence 440 Hz; 12 notes up doubles the frequency.
double noteFrequency(int noteNumber) {  // 1..84, 1 = C of octave 0
    return 440.0 * std::pow(2.0, (noteNumber - 58) / 12.0);
}

}  // namespace

std::vector<Tone> parseAnsiMusic(std::string_view music) {
    std::vector<Tone> tones;
    MusicReader in(music);
    int octave = 4, length = 4, tempo = 120;
    double sounding = 7.0 / 8.0;
    // With length 4 at tempo 120 a note lasts 0.5 s; one dot makes it 0.75, two 0.875.
    auto noteSeconds = [&](int len, int dots) {
        double s = (4.0 / len) * (60.0 / tempo);
        for (double extra = s / 2; dots > 0; --dots, extra /= 2) s += extra;
        return s;
    };
    auto addNote = [&](int number, int len, int dots) {
        double total = noteSeconds(len, dots);
        if (number <= 0) {
            tones.push_back({0, total});
            return;
        }
        tones.push_back({noteFrequency(number), total * sounding});
        // The silent remainder keeps the beat: 0.5 s at 7/8 is 0.4375 sounding and 0.0625 silent.
        if (sounding < 1) tones.push_back({0, total * (1 - sounding)});
    };
    while (!in.done()) {
        char c = in.next();
        if (c >= 'A' && c <= 'G') {
            int number = octave * 12 + kNoteOffsets[c - 'A'] + 1;
            if (in.peekIs('#') || in.peekIs('+'))
                in.next(), ++number;
            else if (in.peekIs('-'))
                in.next(), --number;
            int len = in.number();
            if (len < 1 || len > 64) len = length;
            int dots = in.dots();
            // A flat on the lowest C gives 0, which addNote would take for a rest; a sharp on the
            // highest B gives 85.
            if (number < 1) number = 1;
            if (number > 84) number = 84;
            addNote(number, len, dots);
        } else if (c == 'N') {
            int n = in.number();
            int dots = in.dots();
            if (n >= 0 && n <= 84) addNote(n, length, dots);
        } else if (c == 'O') {
            int n = in.number();
            if (n >= 0 && n <= 6) octave = n;
        } else if (c == '>') {
            if (octave < 6) ++octave;
        } else if (c == '<') {
            if (octave > 0) --octave;
        } else if (c == 'L') {
            int n = in.number();
            if (n >= 1 && n <= 64) length = n;
        } else if (c == 'T') {
            int n = in.number();
            if (n >= 32 && n <= 255) tempo = n;
        } else if (c == 'P' || c == 'R') {
            int n = in.number();
            int dots = in.dots();
            if (n >= 1 && n <= 64) tones.push_back({0, noteSeconds(n, dots)});
        } else if (c == 'M') {
            if (in.done()) break;
            // The letter is consumed even when it changes nothing, so the F of MF or B of MB isn't
            // played as a note.
            char m = in.next();
            if (m == 'N')
                sounding = 7.0 / 8.0;
            else if (m == 'L')
                sounding = 1.0;
            else if (m == 'S')
                sounding = 3.0 / 4.0;
        }
    }
    return tones;
}

namespace {

void waitSecondsOnClock(double seconds) {
    double start = pc::timer();
    for (;;) {
        double elapsed = pc::timer() - start;
        if (elapsed < 0) elapsed += 86400;  // the clock passed midnight
        if (elapsed >= seconds) return;
        pc::idle();
    }
}

}  // namespace

void playOnSpeaker(const std::vector<Tone>& tones) {
    for (const Tone& tone : tones) {
        if (tone.frequency > 0) {
            uint32_t divisor = static_cast<uint32_t>(1193182.0 / tone.frequency);
            // The timer takes 16 bits. Note 1, about 16.35 Hz, would need some 72,900, so it
            // sounds at about 18.2 Hz instead.
            if (divisor > 0xFFFF) divisor = 0xFFFF;
            if (divisor < 1) divisor = 1;
            pc::outp(0x43, 0xB6);  // channel 2, low then high byte, square wave
            pc::outp(0x42, divisor & 0xFF);
            pc::outp(0x42, divisor >> 8);
            // The low two bits connect timer and speaker; the port's other bits are kept.
            pc::outp(0x61, pc::inp(0x61) | 0x03);
        }
        waitSecondsOnClock(tone.seconds);
        if (tone.frequency > 0) pc::outp(0x61, pc::inp(0x61) & 0xFC);
    }
}

void PlayAnsiMusic(const std::string& music, float enable) {
    DoorState& d = door();
    if (d.graphicsMode == 0 || music.empty() || enable == 0) return;
    // While this is set, emit() keeps the plain text out of the local window.
    d.remoteOnly = 1;
    PrintLine("\x1b[" + music + "\x0e", 0, 0, KeepColor);
    d.remoteOnly = 0;
    if (d.pageBell == -1) playOnSpeaker(parseAnsiMusic(music));
}

}  // namespace lk
