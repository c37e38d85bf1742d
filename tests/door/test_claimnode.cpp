// The node-busy marker.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "door/claimnode.h"
#include "door/doorstate.h"
#include "platform/runtime/pc.h"
#include "tests/support/LocalDoorWorld.h"

namespace {

namespace fs = std::filesystem;

// Checks that claiming a node creates the busy file with its one-line text and sets the created
// flag, and that a node already taken ends the door, leaving the other node's file untouched and
// the flag at 0.
class NodeClaim : public localdoor::LocalDoorWorld {};

TEST_F(NodeClaim, ClaimNodeWritesTheMarker) {
    startLocalDoor();
    lk::door().busyFileName = "NODE1.BSY";
    lk::ClaimNode();
    EXPECT_EQ(get("NODE1.BSY"), "Gravewood Hall - Now Busy - Lantern Kit 4.0 - By Arden Quill\r\n");
    EXPECT_EQ(lk::door().busyFileCreated, 1);
}

TEST_F(NodeClaim, ClaimNodeOnABusyNodeEndsTheDoor) {
    // Busy before the check, and busy by a node that wins the race between check and create.
    for (bool race : {false, true}) {
        SCOPED_TRACE(race ? "race" : "busy");
        startLocalDoor();
        lk::door().busyFileName = "NODE1.BSY";
        pumpClock();
        pc::FarPtr dos = pc::getVector(0x21);
        if (race) {
            // The handler wraps the saved INT 21h vector. On AH=5Bh, the DOS call that creates a
            // file only if the name is free, it puts the other node's file there first and then
            // passes the call on, so the create itself meets the taken name.
            pc::setVector(0x21, pc::registerHandler("other node", [this, dos](pc::Regs& r) {
                              if (r.ah() == 0x5B) put("NODE1.BSY", "node 2\r\n");
                              pc::callFar(dos, r);
                          }));
        } else {
            put("NODE1.BSY", "node 2\r\n");
        }
        try {
            lk::ClaimNode();
            ADD_FAILURE() << "the door went on";
        } catch (const pc::ProcessExit&) {
        }
        EXPECT_EQ(get("NODE1.BSY"), "node 2\r\n");
        EXPECT_EQ(lk::door().busyFileCreated, 0);
        fs::remove(file("NODE1.BSY"));
    }
}

}  // namespace
