// The 28 macros: a name between two "@" signs replaced by a value of the call or by an action.
#include "output/macros.h"

#include <cmath>
#include <string>

#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "output/prompts.h"
#include "output/screen.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/pc.h"

namespace lk {
namespace {

// "As a number": a blank before a value that is not negative, the minus sign otherwise.
std::string asNumber(double v) {
    std::string t = pc::numberText(v);
    return v < 0 ? t : " " + t;
}
std::string asNumber(float v) {
    std::string t = pc::numberText(v);
    return v < 0 ? t : " " + t;
}

std::string runUtility(const char* command, const std::string& input) {
    DoorState& d = door();
    d.utilityCommand = command;
    d.utilityInput = input;
    RunUtilityCommand();
    return d.utilityOutput;
}

}  // namespace

std::string ExpandMacro(std::string_view name) {
    DoorState& d = door();
    const CallerRecord& c = d.caller;
    if (name == "@BYTESLEFT@") return asNumber(c.bytesLeft);
    if (name == "@BYTELIMIT@") return asNumber(c.byteLimit);
    if (name == "@CITY@") return c.city;
    if (name == "@DATAPHONE@") return c.dataPhone;
    if (name == "@DLBYTES@") return asNumber(c.downloadK);
    if (name == "@DLFILES@") return asNumber(static_cast<float>(c.downloadCount));
    if (name == "@EXPDATE@") return c.expireText;
    // Always through the NAME command, so the utility strings show this call even for an empty
    // first name (whose proper case is empty).
    if (name == "@FIRST@") return runUtility("NAME", d.userFirstName);
    if (name == "@FIRSTU@") return d.userFirstName;
    if (name == "@HOMEPHONE@") return c.homePhone;
    if (name == "@KBLEFT@") return asNumber(std::floor(c.bytesLeft / 1024));
    if (name == "@LASTDATEON@") return c.lastDateOn;
    if (name == "@LASTTIMEON@") return c.lastTimeOn;
    if (name == "@MINLEFT@" || name == "@TIMELEFT@") return asNumber(minutesLeftNow());
    if (name == "@NUMTIMESON@") return asNumber(static_cast<float>(c.timesOn));
    if (name == "@SECURITY@") return asNumber(static_cast<double>(c.securityLevel));
    if (name == "@UPBYTES@") return asNumber(c.uploadBytes);
    if (name == "@UPFILES@") return asNumber(static_cast<float>(c.uploadCount));
    if (name == "@USER@") return d.userName;
    if (name == "@BOARDNAME@") return d.boardName;
    if (name == "@NODE@") return asNumber(d.nodeNumber);
    if (name == "@SYSDATE@") return pc::dateText();
    if (name == "@SYSTIME@") return pc::timeText().substr(0, 5);
    if (name == "@BEEP@") {
        Beep();
    } else if (name == "@CLS@") {
        ClearScreen();
    } else if (name == "@MORE@") {
        runUtility("MORE", d.utilityInput);
    } else if (name == "@WAIT@") {
        runUtility("PRES", d.utilityInput);
    }
    return std::string();
}

}  // namespace lk
