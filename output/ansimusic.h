#pragma once
// The music language of ANSI music, as the caller's terminal and the local speaker play it:
//   A to G a note (then # or + sharp, - flat, an optional length, dots), N n a note by number
//   (1 to 84, 0 a rest), O n the octave (0 to 6; octave 4 starts at middle C, so O4 A is 440 Hz),
//   > and < an octave up and down, L n the length (1 whole to 64), T n the tempo (32 to 255
//   quarter notes a minute), P n or R n a pause, MN normal (7/8 of each note sounds), ML legato,
//   MS staccato (3/4), MF and MB foreground and background (no difference here). Blanks and
//   anything not understood are passed over.
#include <string_view>
#include <vector>

namespace lk {

struct Tone {
    double frequency = 0;  // 0: silence
    double seconds = 0;
};

std::vector<Tone> parseAnsiMusic(std::string_view music);

// Sounds the tones on the PC speaker (timer channel 2, port 61h), waiting on the clock.
void playOnSpeaker(const std::vector<Tone>& tones);

// The music to the caller (ANSI, music on, enable not 0) and, with the page bell on, to the
// local speaker.
void PlayAnsiMusic(const std::string& music, float enable);

}  // namespace lk
