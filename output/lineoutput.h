#pragma once
// Every line shown to the caller and the sysop: colour codes, ANSI colour, macros, line ends.
#include <string>
#include <string_view>

namespace lk {

constexpr float KeepColor = -5;

void PrintLine(std::string_view text, float beep, float lineEnds, float colour);
void EmitText(std::string_view text);
// A line and its end, shown as EmitText then NewLines(1) show them: a display file's line.
void EmitLine(std::string_view text);
// The checks every line makes, with no line: the door ends here when the caller's time is up or
// the carrier is gone.
void CheckCallerStillThere();
void ColorSequence(std::string& seq, float fg, float bg);
std::string AnsiColorString(float fg, float bg);
void Beep();
void NewLines(float n);

}  // namespace lk
