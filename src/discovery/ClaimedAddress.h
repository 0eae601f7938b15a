#pragma once
// How far discovery believes the address an answer names: a camera's reply may name any
// address, and any host on the network can answer. One rule for every discovery protocol and
// for the check after a command. Thread-safe (pure functions).

#include <cstdint>
#include <set>
#include <string>

#include "model/CameraRecord.h"

namespace orv {

// The trust (ADDRESS_*) of the address `claimed` that a reply from `source` names; `mask`
// is the reply's subnet mask, `own` the PC's adapter addresses (dotted). All in network
// order.
AddressTrust ClaimedAddressTrust(uint32_t claimed, uint32_t source, uint32_t mask, const std::set<std::string>& own);
// Marks a parsed reply by its sender `source` (network order): `reply_source`, and the trust
// of the address it names (its own mask and `own` as for ClaimedAddressTrust). Discovery
// and the check after a command judge a reply by this one rule.
void MarkReplyAddress(CameraRecord& reply, uint32_t source, const std::set<std::string>& own);

}  // namespace orv
