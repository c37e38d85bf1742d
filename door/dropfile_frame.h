#pragma once
// What every drop-file reader does around its own format: data bits 8 and the sysop's full name
// first, the missing-file message, then (after the format's own fields and line rules) the port
// opened for a remote call and the caller's clock started. A DropFileFault thrown while the format
// is read ends the run with the fault's message and exit code 1, before any port is opened.
#include <string>

#include "door/doorstate.h"

namespace lk {

using DropFormatReader = void (*)(DoorState& d);

void readDropFile(const std::string& irqOption, const std::string& addrOption,
                  DropFormatReader readFormat);

// The caller's first name: the name up to its first blank, with that blank (DOOR.SYS, CALLINFO.BBS)
// or without it (PCBOARD.SYS); the whole name when it has no blank.
std::string firstNameWithBlank(const std::string& userName);
std::string firstNameWithoutBlank(const std::string& userName);

// Called by a format whose port is COM0: (some hosts write it for a door on standard
// input/output): the frame serves the call locally and tells the sysop why nothing reaches the
// caller's side.
void noPortNamed();

// A line for the sysop only: light red on black in the active local window, in the sysop's log,
// and on stderr unless stderr is the caller's line (so a BBS's log keeps it).
void tellSysop(const std::string& text);

}  // namespace lk
