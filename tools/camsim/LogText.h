#pragma once
// How the simulator's log writes what a peer sent: one line per event, bytes escaped.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace camsim {

// Printable on one log line: CR, LF, backslash and other controls escaped.
std::string Escape(const std::string& s);
std::string Hex(const uint8_t* p, size_t n);
// "a.b.c.d:port".
std::string Endpoint(const sockaddr_in& a);

}  // namespace camsim
