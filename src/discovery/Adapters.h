#pragma once
#include <set>
#include <string>

namespace orv {

// The first IPv4 address of every interface that is up and not loopback, as dotted text:
// no 0.0.0.0, no duplicates, in ascending order of the text. Empty when the list cannot be read.
std::set<std::string> ReadAdapterAddresses();

}  // namespace orv
