#pragma once
// The text of one line setting, as GH_COMn or the door's drop file gives it: "stdio", "fd:N",
// "fd:IN,OUT", a device path, or "none", then options after commas ("/dev/ttyS1,local,nocts",
// "fd:3,telnet", "stdio,utf8"). One reader, one writer, side by side.
#include <optional>
#include <string>
#include <string_view>

namespace pc {

struct LineSpec {
    enum class Kind { StandardIo, Descriptors, Device, None };
    Kind kind = Kind::StandardIo;
    int inFd = -1, outFd = -1;  // Descriptors: the same one twice for a socket or a terminal
    std::string path;           // Device
    bool local = false;         // device: no DCD wired
    bool nocts = false;         // device: no CTS wired
    bool telnet = false;        // a raw telnet connection: the door negotiates character mode
    // Telnet the host has negotiated with its caller already (a socket handed over as comm type
    // 2): the door takes the commands out and answers them but offers nothing of its own. Only a
    // handed-over socket speaks it; on any other line it means nothing.
    bool negotiated = false;
    bool utf8 = false;  // the caller's terminal shows UTF-8, not CP437
    friend bool operator==(const LineSpec&, const LineSpec&) = default;
};

// Nullopt when the text is not a line setting.
std::optional<LineSpec> parseLineSpec(std::string_view text);
std::string formatLineSpec(const LineSpec& lineSpec);
// Turns on a line option by its name ("telnet", "negotiated", "utf8"); false for a name that is
// none.
bool addLineOption(LineSpec& lineSpec, std::string_view option);

}  // namespace pc
