/*
 * Holds the single DoorState that callers share by reference, resettable in place.
 */
#include "door/doorstate.h"

namespace lk {

namespace {
DoorState theDoor;
}

DoorState& door() {
    return theDoor;
}

void resetDoorState() {
    theDoor = DoorState{};
}

}  // namespace lk
