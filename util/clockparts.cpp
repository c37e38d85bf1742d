#include "util/clockparts.h"

#include <string>

#include "platform/runtime/number_text.h"
#include "platform/runtime/pc.h"

namespace lk {

void GetClockParts(float& hours, float& minutes, float& seconds, double& wholeSeconds) {
    // One reading of the clock, so the parts and the total agree even across midnight.
    std::string t = pc::timeText();  // hh:mm:ss
    hours = static_cast<float>(pc::numberFromText(t.substr(0, 2)));
    minutes = static_cast<float>(pc::numberFromText(t.substr(3, 2)));
    seconds = static_cast<float>(pc::numberFromText(t.substr(6, 2)));
    wholeSeconds = double(hours) * 3600 + double(minutes) * 60 + double(seconds);
}

std::string FormatClock12(float& hour, float minute) {
    if (hour > 12) hour -= 12;
    return pc::numberText(hour) + ":" + pc::numberText(minute);
}

}  // namespace lk
