#pragma once
// Opening the caller's port from DoorState and watching the carrier. In local mode (portSpeed 1)
// nothing here touches the port.
#include <string>

namespace lk {

// The transmit ring's size: sendRemote queues a text only when all of it fits.
constexpr int kTransmitRing = 8192;
// A line that takes nothing from the transmit ring for this long while the carrier stays up (CTS
// held low by a dead modem or terminal, a caller who stopped reading) ends the door as a dropped
// carrier does.
constexpr double kStalledLineSeconds = 60;

// Ends the program (exit code 1, no door shutdown) when the port cannot be set up or opened.
void openCommPort(const std::string& irqOption, const std::string& addrOption);
float carrierPresent();
// "Carrier Dropped..." on the local screen, local mode, then the door shutdown.
[[noreturn]] void carrierLost();
float remoteBytesWaiting();
void readRemoteChar(std::string& key);
// Queues the text for the caller whole and in order, waiting for room in the ring as long as the
// caller keeps reading; a stalled line ends the door as a dropped carrier does.
void sendRemote(const std::string& text);
// Waits until the caller has everything queued (ring and THR empty), the carrier up and the line
// not stalled; the door's ends call it before the port is given back.
void flushRemote();
void waitSeconds(float seconds);

}  // namespace lk
