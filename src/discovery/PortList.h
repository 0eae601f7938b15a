#pragma once
// The TCP ports a range scan probes at each address, as the user writes them: "80, 8080".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr size_t kMaxRangePorts = 8;

// Ports separated by commas and/or spaces, each 1-65535, in the order given, a repeated
// port once. False (and `ports` untouched) on an empty list, a bad port or more than
// kMaxRangePorts ports.
bool ParsePortList(std::string_view text, std::vector<uint16_t>& ports);

// "80, 8080".
std::string FormatPortList(const std::vector<uint16_t>& ports);

}  // namespace orv
