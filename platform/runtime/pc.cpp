/*
 * Gives door code plain functions that act on the one object machine() returns, which holds the
 * state they share. Memory access by value and software interrupts first let the machine check
 * what is pending. Vectors, the date and time, and the first step of process exit go through int
 * 21h, so a hook there takes part; the others call the machine or host layer directly.
 */
#include "platform/runtime/pc.h"

#include <cstdio>

#include "platform/host/configured_line.h"
#include "platform/host/console.h"
#include "platform/host/host_signals.h"
#include "platform/pc/bios.h"
#include "platform/pc/machine.h"
#include "platform/runtime/dos_api.h"

namespace pc {

uint8_t peek(uint16_t seg, uint16_t off) {
    Machine& m = machine();
    m.checkPending();
    return m.memory().peek(seg, off);
}

void poke(uint16_t seg, uint16_t off, uint8_t value) {
    Machine& m = machine();
    m.checkPending();
    m.memory().poke(seg, off, value);
}

uint16_t peekWord(uint16_t seg, uint16_t off) {
    Machine& m = machine();
    m.checkPending();
    return m.memory().peekWord(seg, off);
}

void pokeWord(uint16_t seg, uint16_t off, uint16_t value) {
    Machine& m = machine();
    m.checkPending();
    m.memory().pokeWord(seg, off, value);
}

// No checkPending here, and what is written through the pointer does not pass through
// memory().poke.
uint8_t* memoryAt(uint16_t seg, uint16_t off) {
    return machine().memory().at(seg, off);
}

void disableInterrupts() {
    machine().cpu().cli();
}
void enableInterrupts() {
    machine().cpu().sti();
}
uint16_t saveFlags() {
    return machine().cpu().saveFlags();
}
void restoreFlags(uint16_t flags) {
    machine().cpu().restoreFlags(flags);
}

void intr(uint8_t n, Regs& regs) {
    Machine& m = machine();
    m.checkPending();
    m.cpu().intr(n, regs);
}

FarPtr registerHandler(std::string name, InterruptHandler handler) {
    return machine().cpu().registerHandler(std::move(name), std::move(handler));
}

const InterruptHandler* handlerAt(FarPtr where) {
    return machine().cpu().handlerAt(where);
}

void callFar(FarPtr where, Regs& regs) {
    machine().cpu().callFar(where, regs);
}

// AL carries the vector number and ES:BX brings the handler back: for vector 21h, AX is 3521h.
FarPtr getVector(uint8_t n) {
    Regs r;
    r.ax = uint16_t(0x3500 | n);
    intr(0x21, r);
    return FarPtr{r.es, r.bx};
}

void setVector(uint8_t n, FarPtr where) {
    Regs r;
    r.ax = uint16_t(0x2500 | n);
    r.ds = where.segment;
    r.dx = where.offset;
    intr(0x21, r);
}

void idle() {
    machine().idle();
}

bool consoleStandsApart() {
    return machine().console().standsApart();
}

bool comLineSharesDevice(int comNumber, int fd) {
    // With the machine as first argument this picks the three-argument overload, not this function
    // again.
    return pc::comLineSharesDevice(machine(), comNumber, fd);
}

bool comLineHandedOver(int comNumber) {
    return pc::comLineHandedOver(machine(), comNumber);
}

bool endRequested() {
    return machine().endingSignal() != 0;
}

bool consoleHeadless() {
    return machine().console().headless();
}

bool consoleKeysEnded() {
    return machine().console().keysEnded();
}

int64_t daysSince1970(int year, int month, int day) {
    return daysFromCivil({year, month, day});
}

void exitProcess(int code) {
    Regs r;
    // The mask keeps the code out of AH: 256 unmasked would turn 4C00h into 4D00h, another DOS
    // call.
    r.ax = uint16_t(0x4C00 | (code & 0xFF));
    intr(0x21, r);
    // A hook that swallowed the call does not keep the process alive.
    machine().exitProcess(code);
}

void atExit(std::function<void()> hook) {
    machine().addExitHook(std::move(hook));
}

// Paired with the destructor, so a return or exception within the scope still releases.
SignalsHeld::SignalsHeld() {
    hostsignals::hold();
}

SignalsHeld::~SignalsHeld() {
    hostsignals::release();
}

std::string commandTail() {
    return machine().options().commandTail;
}

double timer() {
    Machine& m = machine();
    // Polled before the tick count is read; half a day's ticks then give 43200 seconds.
    m.poll();
    return double(m.bios().tickCount()) * 86400.0 / double(kTicksPerDay);
}

std::string dateText() {
    const dos::DateTime t = dos::now();
    char buf[16];
    // The remainders hold the fields to two, two and four digits, so ten characters and the
    // closing zero fit.
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
    return buf;
}

std::string timeText() {
    const dos::DateTime t = dos::now();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
    return buf;
}

}  // namespace pc
