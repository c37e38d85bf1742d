// Not built yet: stands in until the maintenance run is written.
#include "app/GHUPGRD.h"

#include "door/startup.h"
#include "platform/pc.h"

namespace gh {

void RunUpgrade() {
    lk::startDoor();
    pc::exitProcess(0);
}

}  // namespace gh
