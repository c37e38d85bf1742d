#pragma once
// The drop-file readers: each fills DoorState from its BBS's file and opens the port for a remote
// call; a missing file ends the process. Beside each reader its write-back, which the shutdown
// calls to give the BBS the file back with the time left and the switches of the call.
#include <string>

namespace lk {

void readPcb14Drop(const std::string& irqOption, const std::string& addrOption);
void readPcb12Drop(const std::string& irqOption, const std::string& addrOption);
void readDoorSys(const std::string& irqOption, const std::string& addrOption);
void readDorinfo(const std::string& irqOption, const std::string& addrOption);
void readCallInfo(const std::string& irqOption, const std::string& addrOption);
// DOOR32.SYS has no write-back: its hosts never read it back.
void readDoor32(const std::string& irqOption, const std::string& addrOption);

// Write-backs of the file named by dropFilePath. Each re-reads what it copies from the BBS's file
// and replaces the file whole; a file that vanished or shrank raises DropFileFault (or
// pc::FileError) and is left as it is.
void writeBackPcb14();
void writeBackPcb12();
void writeBackDoorSys();
void writeBackDorinfo();
void writeBackCallInfo();

}  // namespace lk
