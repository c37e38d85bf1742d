/*
 * Passes questions and requests about the line behind a COM port to the host adapters, supplying
 * machine() to the COM calls; the two descriptor checks go through without it, and no state is
 * kept here.
 */
#include "platform/runtime/CallerLine.h"

#include "platform/host/HostDescriptor.h"
#include "platform/host/LineEndpoint.h"
#include "platform/pc/Machine.h"

namespace pc {

bool comLineFromEnvironment(int comNumber) {
    return sysopNamesComLine(machine(), comNumber);
}

bool nameComLine(int comNumber, const std::string& line) {
    return assignComLine(machine(), comNumber, line);
}

void askComLineOption(int comNumber, const std::string& option) {
    addComLineOption(machine(), comNumber, option);
}

bool descriptorHandedOver(int fd) {
    return isInheritedDescriptor(fd);
}

bool standardIoIsOneConnection() {
    return standardIoIsOneFile();
}

}  // namespace pc
