/*
 * Picks the welcome screen from a stored counter and moves the counter on. A run reads the old
 * value, replaces the file with the next one and builds the screen name from the old value.
 */
#include "app/welcomecounter.h"

#include "app/casefiles.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/number_text.h"
#include "util/fileguard.h"
#include "util/replacefile.h"

namespace gh {

float readWelcomeCounter() {
    lk::OpenedFile file(kCounterFile, pc::FileMode::Input);
    float n = static_cast<float>(pc::files::inputNumber(file.number()));
    file.close();
    return n;
}

std::string welcomeCounterBytes(float value) {
    return pc::numberLine(value);
}

void writeWelcomeCounter(float value) {
    lk::replaceFile(kCounterFile, welcomeCounterBytes(value), {.sideName = kCounterSideFile});
}

float nextWelcomeCounter(float old) {
    float m = old + 1;
    // An old value of 0 gives 1; 1 gives 2, which is put back to 1.
    return m >= 2 ? 1 : m;
}

std::string welcomeScreenName(float old) {
    float n = old > 1 ? 1 : old;
    std::string text = pc::numberText(n);
    return "open" + text.substr(text.size() - 1) + ".ans";
}

std::string advanceWelcomeCounter() {
    float n = readWelcomeCounter();
    writeWelcomeCounter(nextWelcomeCounter(n));
    // Uses the value read before the update: a stored 0 selects open0.ans although the file now
    // holds 1.
    return welcomeScreenName(n);
}

}  // namespace gh
