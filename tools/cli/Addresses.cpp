#include "Addresses.h"

#include <algorithm>

#include "base/Ipv4.h"
#include "export/TextSafety.h"

namespace orv::cli {

bool LooksLikeAddress(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos &&
         std::count(text.begin(), text.end(), '.') >= 3;
}

std::string NotAnAddress(const std::string& text) {
  return EscapeForTerminal(text) + " is not an address (four numbers 0 to 255 without leading zeros, as in " +
         "192.168.0.10)";
}

bool ParseTypedAddress(const std::string& text, uint32_t& host, std::string& error, const std::string& form) {
  if (ParseStrictDottedHost(text, host)) return true;
  error = LooksLikeAddress(text) ? NotAnAddress(text) : form;
  return false;
}

}  // namespace orv::cli
