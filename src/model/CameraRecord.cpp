#include "model/CameraRecord.h"

#include <cstdio>
#include <cstring>

#include "base/AsciiText.h"

namespace orv {

CameraRecordPtr CreateCameraRecord() { return std::make_unique<CameraRecord>(); }

namespace {

// How much of `src` fits in `max_bytes`: never a multi-byte character split.
size_t FittingLength(std::string_view src, size_t max_bytes) {
  size_t n = std::min(src.size(), max_bytes);
  if (n < src.size()) {
    // Step back over continuation bytes so a multi-byte character is never split.
    while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
  }
  return n;
}

}  // namespace

size_t CopyTextInto(char* dest, size_t capacity, std::string_view src) {
  if (capacity == 0) return 0;
  const size_t n = FittingLength(src, capacity - 1);
  std::memcpy(dest, src.data(), n);
  std::memset(dest + n, 0, capacity - n);
  return n;
}

size_t CopyText(std::string& dest, std::string_view src, size_t max_bytes) {
  size_t n = FittingLength(src, max_bytes);
  // What C text would keep: nothing from the first NUL on.
  const size_t nul = src.substr(0, n).find('\0');
  if (nul != std::string_view::npos) n = nul;
  dest.assign(src.data(), n);
  return n;
}

void ApplyCameraUpdate(CameraRecord& record, const CameraUpdate& update) {
  record.found_by |= update.found_by;
  if (update.firmware) {
    record.firmware_version = update.firmware_version;
    record.firmware_date = update.firmware_date;
    record.firmware_reason = update.firmware_reason;
  }
  if (!update.identity_doubt.empty()) record.identity_doubt = update.identity_doubt;
  if (update.clock) {
    record.clock_known = update.clock_known;
    record.clock_offset_s = update.clock_offset_s;
  }
}

bool IsSameCamera(const CameraRecord& a, const CameraRecord& b) {
  if (std::memcmp(a.mac, b.mac, sizeof a.mac) != 0 || !EqualsIgnoringCase(a.ip_address, b.ip_address)) return false;
  // An address that another host named is that host's claim: never the same as the camera
  // that answers from the address itself, nor as another host's claim.
  const bool a_claim = a.address_trust != AddressTrust::kConfirmed,
             b_claim = b.address_trust != AddressTrust::kConfirmed;
  return a_claim == b_claim && (!a_claim || a.reply_source == b.reply_source);
}

std::string FormatMac(const uint8_t mac[6]) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

bool ParseMacBytes(std::string_view text, uint8_t mac[6]) {
  if (text.size() != 17) return false;
  uint8_t bytes[6];
  for (int k = 0; k < 6; ++k) {
    if (k > 0 && text[k * 3 - 1] != ':' && text[k * 3 - 1] != '-') return false;
    int value = 0;
    for (int d = 0; d < 2; ++d) {
      const char c = text[k * 3 + d];
      const int v = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (v < 0) return false;
      value = value * 16 + v;
    }
    bytes[k] = static_cast<uint8_t>(value);
  }
  std::memcpy(mac, bytes, sizeof bytes);
  return true;
}

std::string FormatKnownMac(const uint8_t mac[6]) {
  for (int i = 0; i < 6; ++i)
    if (mac[i] != 0) return FormatMac(mac);
  return {};
}

std::vector<std::string> FoundByNames(uint32_t found_by) {
  std::vector<std::string> names;
  if (found_by & kFoundByBroadcast) names.emplace_back("broadcast");
  if (found_by & kFoundByOnvif) names.emplace_back("onvif");
  if (found_by & kFoundByRange) names.emplace_back("range");
  return names;
}

}  // namespace orv
