#pragma once
// The caller's line as the host gave it to this run, for the drop-file readers that name it:
// which host line backs a COM port (the sysop's GH_COMn, or the door's own word), and the
// descriptors the host handed over. Door code reaches these through here, not the host adapters.
#include <string>

namespace pc {

// True when the sysop's environment (GH_COMn) names the line of COM n: the door's word on it is
// then not asked for.
bool comLineFromEnvironment(int comNumber);
// The door's own word on the line behind COM n, from its drop file: "stdio" or "fd:N", with
// options (",negotiated"). False when the environment's line is kept.
bool nameComLine(int comNumber, const std::string& line);
// A line option ("negotiated", "utf8") the door asks for on COM n, whichever line backs it.
void askComLineOption(int comNumber, const std::string& option);
// True when fd is a descriptor the host handed over: open now, and open when the program began.
bool descriptorHandedOver(int fd);
// True when standard input and output are one connection (a pty, a socket).
bool standardIoIsOneConnection();

}  // namespace pc
