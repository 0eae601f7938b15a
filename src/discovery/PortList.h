#pragma once
// The TCP ports a range scan probes at each address, as the user writes them: "80, 8080",
// and with HTTPS entries, "80, https, https:8443".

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

// A port of a range scan and whether it speaks HTTPS.
struct RangePort {
  uint16_t port = 0;
  bool tls = false;
  bool operator==(const RangePort&) const = default;
};
// As ParsePortList, with HTTPS entries: "https:PORT", or "https" alone for 443 (any case).
// A port given twice (plain or HTTPS) counts once, as it was first given.
bool ParseRangePorts(std::string_view text, std::vector<RangePort>& ports);
// "80, https, https:8443".
std::string FormatRangePorts(const std::vector<RangePort>& ports);

}  // namespace orv
