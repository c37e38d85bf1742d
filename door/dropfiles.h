#pragma once
// The drop-file readers: each fills DoorState from its BBS's file and opens the port for a remote
// call; a missing file ends the process.
#include <string>

namespace lk {

void readPcb14Drop(const std::string& irqOption, const std::string& addrOption);
void readPcb12Drop(const std::string& irqOption, const std::string& addrOption);
void readDoorSys(const std::string& irqOption, const std::string& addrOption);
void readDorinfo(const std::string& irqOption, const std::string& addrOption);
void readCallInfo(const std::string& irqOption, const std::string& addrOption);

}  // namespace lk
