#pragma once
// Dotted IPv4 texts and numbers. Stored addresses are in network byte order; arithmetic
// and range tests use host order and compare as unsigned 32-bit numbers. A text that
// does not parse reads as 255.255.255.255, as the socket library's classic conversion does.

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

uint32_t ParseDottedNet(std::string_view text);   // network order; INADDR_NONE when unparsable
uint32_t ParseDottedHost(std::string_view text);  // host order; 0xFFFFFFFF when unparsable
std::string FormatDottedNet(uint32_t net);
std::string FormatDottedHost(uint32_t host);
uint32_t NetToHost(uint32_t net);
uint32_t HostToNet(uint32_t host);

}  // namespace orv
