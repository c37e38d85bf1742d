#pragma once
// What a DOS program has of its PC: ports, memory, interrupts, the process. Door code reaches the
// machine only through these calls, the DOS wrappers (dos_api.h) and the file layer (basic_file.h).
#include <cstdint>
#include <functional>
#include <string>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/cpu.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/uart_registers.h"

namespace pc {

namespace detail {
extern IoBus* installedIo;  // the installed machine's port space, for the inline accesses below
}
// Inline: the serial driver's service pass makes three of these for every byte it sends.
inline uint8_t inp(uint16_t port) {
    return detail::installedIo->inb(port);
}
inline void outp(uint16_t port, uint8_t value) {
    detail::installedIo->outb(port, value);
}

uint8_t peek(uint16_t seg, uint16_t off);
void poke(uint16_t seg, uint16_t off, uint8_t value);
uint16_t peekWord(uint16_t seg, uint16_t off);
void pokeWord(uint16_t seg, uint16_t off, uint16_t value);
// Direct access to a run of emulated memory (the text buffer, a transfer area).
uint8_t* memoryAt(uint16_t seg, uint16_t off);

void disableInterrupts();
void enableInterrupts();
uint16_t saveFlags();
void restoreFlags(uint16_t flags);

void intr(uint8_t n, Regs& regs);
FarPtr registerHandler(std::string name, InterruptHandler handler);
// The routine registered at a far pointer on this machine; null when none is.
const InterruptHandler* handlerAt(FarPtr where);
void callFar(FarPtr where, Regs& regs);
// Through DOS: int 21h 35h and 25h.
FarPtr getVector(uint8_t n);
void setVector(uint8_t n, FarPtr where);

// The DOS idle call: nothing to do this turn of a wait loop.
void idle();

// The local console is a terminal of its own that no COM port's line has taken, with no keys
// read from standard input: whoever types at it is not on a line.
bool consoleStandsApart();
// No terminal shows the local screen (a run from cron, or a host's daemon).
bool consoleHeadless();
// Headless, and standard input's keys are all taken and it has ended: no local key can come.
bool consoleKeysEnded();

// Days since 1970-01-01 of a date of the Gregorian calendar (what int 21h 2Ah gives).
int64_t daysSince1970(int year, int month, int day);
// COM n's line, as this run configures it, reaches the host device behind descriptor fd: a host
// that puts its caller on descriptors 0, 1 and 2 (a pty, an inetd socket) has the caller read
// whatever the program writes on its standard error.
bool comLineSharesDevice(int comNumber, int fd);
// COM n's line is the caller's connection as the host handed it over (standard input/output or
// an inherited descriptor, on a terminal or a socket), not a serial device of the door's own.
bool comLineHandedOver(int comNumber);

// While one lives, the host's signals that would end the process wait (a file rewritten in
// place is never left half new): they are acted on when the last one ends.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// The host has asked the program to end (a BBS closing the node): its lines are hung up and the
// program is on its way out through its own shutdown, with nobody to wait for.
bool endRequested();

// The process. exitProcess goes through int 21h 4Ch, so hooks on 21h see it.
[[noreturn]] void exitProcess(int code);
void atExit(std::function<void()> hook);
// The command tail, as the program's PSP holds it.
std::string commandTail();

// BASIC-style clock readings: seconds since midnight at the BIOS tick's resolution (from the tick
// count at 0040:006C), the date as "mm-dd-yyyy" and the time as "hh:mm:ss" (int 21h 2Ah, 2Ch).
double timer();
std::string dateText();
std::string timeText();

}  // namespace pc
