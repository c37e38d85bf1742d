/*
 * Tests a descriptor with F_GETFD, which fails on a closed number.
 */
#include "platform/host/HostDescriptor.h"

#include <fcntl.h>

namespace pc {

bool isOpenDescriptor(int fd) {
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
}

}  // namespace pc
