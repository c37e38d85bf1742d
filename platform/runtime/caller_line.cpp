/*
 * A thin layer between door code and the host adapters: calls about a COM port's line are handed
 * on together with machine(), calls about descriptors as they are, and each answer comes back
 * unchanged.
 */
#include "platform/runtime/caller_line.h"

#include "platform/host/host_descriptor.h"
#include "platform/host/line_endpoint.h"
#include "platform/pc/machine.h"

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
