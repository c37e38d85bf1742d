// DORINFO (DORINFO1.DEF and its kin): the caller in 12 text lines, the port and its speed in
// lines 4 and 5 ("COM1", "2400 BAUD,N,8,1", or the speed alone: "57600").
#include "comm/timelimits.h"
#include "door/dropfile_frame.h"
#include "door/dropfile_io.h"
#include "door/dropfiles.h"
#include "platform/runtime/number_text.h"

namespace lk {

namespace {

constexpr int kDorinfoLines = 12;

// The data bits of the line settings: the character eight places after the first blank, where
// "BAUD,N,8,1" puts them. A BBS that marks an error-correcting connection ("0 BAUD-R,N,8,1")
// moves them on by two, and one that writes no blank ("9600,E,7,1", or the speed alone) has no
// such place: then the third of the comma-separated settings gives them. Neither 7 nor 8 leaves
// the frame's 8.
float dataBitsOf(const std::string& settings, std::size_t blank) {
    std::string_view rest = settings;
    if (blank != std::string::npos) {
        const double atPlace = pc::numberFromText(characterAt(settings, blank + 8));
        if (atPlace == 7 || atPlace == 8) return static_cast<float>(atPlace);
        rest.remove_prefix(blank + 1);
    }
    for (int comma = 0; comma < 2; ++comma) {
        const std::size_t at = rest.find(',');
        if (at == std::string_view::npos) return 8;
        rest.remove_prefix(at + 1);
    }
    const double third = numberItem(rest);
    return third == 7 ? 7 : 8;
}

void readDorinfoFields(DoorState& d) {
    const DropLines f = DropLines::read(d.dropFilePath);
    CallerRecord& c = d.caller;

    const std::string& settings = f.whole(5, "speed and line settings");
    const std::size_t blank = settings.find(' ');
    d.portSpeed = f.int32(5, "speed and line settings");
    // The port's digit follows "COM" ("COM1"); a local call (0 BAUD) uses none.
    d.commPort = d.portSpeed == 0 ? 0 : f.portDigit(4, "port", 3);
    d.dataBits = dataBitsOf(settings, blank);
    f.number(6, "not used");
    d.userFirstName = f.whole(7, "first name");
    const std::string& lastName = f.whole(8, "last name");
    c.city = f.whole(9, "city");
    d.graphicsMode = static_cast<float>(f.number(10, "graphics"));
    c.securityLevel = f.int32(11, "security level");
    d.minutesAtEntry = static_cast<float>(f.number(12, "minutes remaining"));

    d.userName = d.userFirstName + " " + lastName;
    if (d.portSpeed == 0) {  // 0 BAUD: a local call
        d.portSpeed = 1;
        d.commPort = 0;
    }
    d.pageBell = 0;
    d.callerAlarm = 0;
    d.nodeNumber = 1;
}

}  // namespace

void readDorinfo(const std::string& irqOption, const std::string& addrOption) {
    readDropFile(irqOption, addrOption, readDorinfoFields);
}

void writeBackDorinfo() {
    DoorState& d = door();
    const DropLines f = DropLines::read(d.dropFilePath);
    f.require(kDorinfoLines, "minutes remaining");  // a file that shrank since start-up stays
    d.userFirstName = f.whole(7, "first name");
    // The graphics the file gave, unless the caller chose others in this call.
    if (!d.callerChoseGraphics) d.graphicsMode = static_cast<float>(f.number(10, "graphics"));

    std::string out;
    for (int n = 1; n <= 5; ++n) appendLine(out, f.whole(n, "kept"));
    out += f.keptNumberLine(6, "not used",
                            pc::numberLine(static_cast<float>(f.number(6, "not used"))));
    appendLine(out, d.userFirstName);
    appendLine(out, f.whole(8, "last name"));
    appendLine(out, f.keptWhole(9, "city", d.caller.city));
    out += d.callerChoseGraphics ? pc::numberLine(d.graphicsMode)
                                 : f.keptNumberLine(10, "graphics", pc::numberLine(d.graphicsMode));
    out += pc::numberLine(static_cast<double>(d.caller.securityLevel));
    out += pc::numberLine(minutesLeftNow());
    for (int n = kDorinfoLines + 1; n <= f.count(); ++n) appendLine(out, f.whole(n, "kept"));
    replaceDropFile(d.dropFilePath, out);
}

}  // namespace lk
