#pragma once
// Opening the caller's port from DoorState and watching the carrier. In local mode (portSpeed 1)
// nothing here touches the port.
#include <string>

namespace lk {

// The transmit ring's size: sendRemote queues a text only when all of it fits.
constexpr int kTransmitRing = 8192;
// A transmit ring that does not drain for this long while the carrier stays up (CTS held low by a
// dead modem or terminal) ends the door as a dropped carrier does.
constexpr double kStalledLineSeconds = 60;

// Ends the program (exit code 1, no door shutdown) when the port cannot be set up or opened.
void openCommPort(const std::string& irqOption, const std::string& addrOption);
float carrierPresent();
// "Carrier Dropped..." on the local screen, local mode, then the door shutdown.
[[noreturn]] void carrierLost();
float remoteBytesWaiting();
void readRemoteChar(std::string& key);
void sendRemote(const std::string& text);
void waitSeconds(float seconds);

}  // namespace lk
