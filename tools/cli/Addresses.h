#pragma once
// Addresses typed on the command line (--select items, --static, --mask, --gateway,
// --range): four decimal numbers 0 to 255 without leading zeros, taken exactly or refused.
// An octet out of range is never clamped, and a --select item that is shaped like an
// address (digits and at least three dots) is never read as a serial number.

#include <cstdint>
#include <string>

namespace orv::cli {

// Digits and dots only, with at least three dots: what a person types as an address.
bool LooksLikeAddress(const std::string& text);

// `text` as a host-order address; else false, with `error` set to one line: for a text
// that looks like an address, "192.168.0.300 is not an address (...)", for any other
// `form` (what the option takes).
bool ParseTypedAddress(const std::string& text, uint32_t& host, std::string& error, const std::string& form);

// The line of that refusal.
std::string NotAnAddress(const std::string& text);

}  // namespace orv::cli
