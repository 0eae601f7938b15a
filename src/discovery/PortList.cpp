#include "discovery/PortList.h"

#include <algorithm>

namespace orv {

bool ParsePortList(std::string_view text, std::vector<uint16_t>& ports) {
  std::vector<uint16_t> result;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ',' || text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    uint32_t value = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<uint32_t>(text[i] - '0');
      if (++digits > 5) return false;
      ++i;
    }
    if (digits == 0 || value < 1 || value > 65535) return false;
    if (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != '\t') return false;
    const auto port = static_cast<uint16_t>(value);
    if (std::find(result.begin(), result.end(), port) == result.end()) result.push_back(port);
    if (result.size() > kMaxRangePorts) return false;
  }
  if (result.empty()) return false;
  ports = std::move(result);
  return true;
}

std::string FormatPortList(const std::vector<uint16_t>& ports) {
  std::string text;
  for (uint16_t port : ports) {
    if (!text.empty()) text += ", ";
    text += std::to_string(port);
  }
  return text;
}

}  // namespace orv
