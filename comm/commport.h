#pragma once
// Opening the caller's port from DoorState and watching the carrier.
#include <string>

namespace lk {

void openCommPort(const std::string& irqOption, const std::string& addrOption);
float carrierPresent();
void carrierLost();
float remoteBytesWaiting();
void readRemoteChar(std::string& key);
void sendRemote(const std::string& text);
void waitSeconds(float seconds);

}  // namespace lk
