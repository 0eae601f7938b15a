#pragma once
// How a camera gets its address: what every protocol's set-IP command asks for and what a
// record shows.

#include <cstdint>

namespace orv {

// Addressing types of the set-IP request (and bits of a reply's flags word); the values
// travel on the wire of the cameras' datagram protocol.
enum class Addressing : int32_t { Static = 1, Dhcp = 2, Apipa = 4 };
constexpr uint32_t AddressingBit(Addressing a) { return static_cast<uint32_t>(a); }
// The IP mode a record shows for it: "static", "dhcp" or "apipa".
constexpr const char* AddressingModeText(Addressing a) {
  switch (a) {
    case Addressing::Static:
      return "static";
    case Addressing::Dhcp:
      return "dhcp";
    case Addressing::Apipa:
      return "apipa";
  }
  return "";
}

}  // namespace orv
