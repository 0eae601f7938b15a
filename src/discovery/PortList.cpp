#include "discovery/PortList.h"

#include <algorithm>

#include "base/AsciiText.h"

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

bool ParseRangePorts(std::string_view text, std::vector<RangePort>& ports) {
  std::vector<RangePort> result;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ',' || text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] != ',' && text[end] != ' ' && text[end] != '\t') ++end;
    std::string_view word = text.substr(i, end - i);
    i = end;
    RangePort entry;
    if (word.size() >= 5 && EqualsIgnoringCase(word.substr(0, 5), "https")) {
      entry.tls = true;
      word.remove_prefix(5);
      if (word.empty()) {
        entry.port = 443;
      } else if (word[0] != ':' || word.size() == 1) {
        return false;
      } else {
        word.remove_prefix(1);
      }
    }
    if (entry.port == 0) {
      std::vector<uint16_t> one;
      if (word.size() > 5 || word.find_first_not_of("0123456789") != std::string_view::npos ||
          !ParsePortList(word, one))
        return false;
      entry.port = one[0];
    }
    if (std::none_of(result.begin(), result.end(), [&](const RangePort& p) { return p.port == entry.port; }))
      result.push_back(entry);
    if (result.size() > kMaxRangePorts) return false;
  }
  if (result.empty()) return false;
  ports = std::move(result);
  return true;
}

std::string FormatRangePorts(const std::vector<RangePort>& ports) {
  std::string text;
  for (const RangePort& p : ports) {
    if (!text.empty()) text += ", ";
    if (p.tls) text += p.port == 443 ? "https" : "https:";
    if (!p.tls || p.port != 443) text += std::to_string(p.port);
  }
  return text;
}

}  // namespace orv
