#pragma once
// The node-busy marker: one node of a multi-node board runs the door at a time.

namespace lk {

void ClaimNode();

}  // namespace lk
