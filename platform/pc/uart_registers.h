#pragma once
// The 8250/16450 register file as a program sees it: offsets from the base address and the bits of
// each register. Both the device model and the door's driver speak in these names.
#include <cstdint>

namespace uart {

// Register offsets from the base address.
constexpr uint16_t kRbr = 0;  // receive buffer (read, DLAB clear)
constexpr uint16_t kThr = 0;  // transmit holding (write, DLAB clear)
constexpr uint16_t kDll = 0;  // divisor latch low (DLAB set)
constexpr uint16_t kIer = 1;  // interrupt enable (DLAB clear)
constexpr uint16_t kDlm = 1;  // divisor latch high (DLAB set)
constexpr uint16_t kIir = 2;  // interrupt identification (read only)
constexpr uint16_t kLcr = 3;  // line control
constexpr uint16_t kMcr = 4;  // modem control
constexpr uint16_t kLsr = 5;  // line status
constexpr uint16_t kMsr = 6;  // modem status
constexpr uint16_t kScr = 7;  // scratch
constexpr uint16_t kRegisterCount = 8;

// IER: which conditions raise the interrupt.
constexpr uint8_t kIerReceivedData = 0x01;
constexpr uint8_t kIerThrEmpty = 0x02;
constexpr uint8_t kIerLineStatus = 0x04;
constexpr uint8_t kIerModemStatus = 0x08;
constexpr uint8_t kIerAll = 0x0F;

// IIR: bit 0 clear while a condition is pending; bits 1-2 name the highest one.
constexpr uint8_t kIirNonePending = 0x01;
constexpr uint8_t kIirIdMask = 0x06;
constexpr uint8_t kIirModemStatus = 0x00;
constexpr uint8_t kIirThrEmpty = 0x02;
constexpr uint8_t kIirReceivedData = 0x04;
constexpr uint8_t kIirLineStatus = 0x06;

// LCR: word length, stop bits, parity, break and the divisor latch access bit.
constexpr uint8_t kLcrWordLengthMask = 0x03;  // data bits - 5
constexpr uint8_t kLcrTwoStopBits = 0x04;
constexpr uint8_t kLcrParityEnable = 0x08;
constexpr uint8_t kLcrEvenParity = 0x10;
constexpr uint8_t kLcrStickParity = 0x20;
constexpr uint8_t kLcrParityMask = 0x38;
constexpr uint8_t kLcrBreak = 0x40;
constexpr uint8_t kLcrDlab = 0x80;

// MCR: the modem control outputs and the loop-back switch. OUT2 gates the IRQ line on a PC.
constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr uint8_t kMcrOut1 = 0x04;
constexpr uint8_t kMcrOut2 = 0x08;
constexpr uint8_t kMcrLoopBack = 0x10;
constexpr uint8_t kMcrWritable = 0x1F;

// LSR.
constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrParityError = 0x04;
constexpr uint8_t kLsrFramingError = 0x08;
constexpr uint8_t kLsrBreak = 0x10;
constexpr uint8_t kLsrErrorBits = 0x1E;
constexpr uint8_t kLsrThrEmpty = 0x20;
constexpr uint8_t kLsrTransmitterEmpty = 0x40;
constexpr uint8_t kLsrNoUart = 0x80;  // never set by a 16450: an empty socket reads FFh

// MSR: delta bits in the low nibble, the line states in the high one.
constexpr uint8_t kMsrDeltaCts = 0x01;
constexpr uint8_t kMsrDeltaDsr = 0x02;
constexpr uint8_t kMsrTrailingRi = 0x04;
constexpr uint8_t kMsrDeltaDcd = 0x08;
constexpr uint8_t kMsrDeltaMask = 0x0F;
constexpr uint8_t kMsrCts = 0x10;
constexpr uint8_t kMsrDsr = 0x20;
constexpr uint8_t kMsrRi = 0x40;
constexpr uint8_t kMsrDcd = 0x80;

// The divisor latch runs from a 1.8432 MHz crystal: rate = 115200 / divisor.
constexpr uint32_t kDivisorClock = 115200;

}  // namespace uart
