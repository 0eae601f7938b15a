#include "ops/NewPasswords.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdint>
#include <set>

namespace orv {
namespace {

constexpr size_t kMaxPasswordBytes = 64;

// Valid UTF-8 without control characters (C0, DEL, C1).
bool PrintableUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > text.size()) return false;
    uint32_t code = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    if ((n == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (n == 4 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    if (code >= 0x80 && code < 0xA0) return false;
    i += n;
  }
  return true;
}

}  // namespace

bool PasswordTravelsInClear(const CameraRecord& camera, bool https_first) {
  if (camera.origin == Origin::kOnvif) return std::string_view(camera.device_service).rfind("https://", 0) != 0;
  return !camera.http_tls && !https_first;
}

const std::string* PasswordPlan::For(size_t k) const {
  if (passwords.size() == 1) return &passwords[0];
  return k < passwords.size() ? &passwords[k] : nullptr;
}

void PasswordPlan::Wipe() {
  for (std::string& p : passwords)
    if (!p.empty()) OPENSSL_cleanse(p.data(), p.size());
  passwords.clear();
}

bool GeneratePassword(std::string& out, size_t length) {
  out.clear();
  if (length < 18) length = 18;
  constexpr size_t kSize = kPasswordAlphabet.size();
  // The largest multiple of the alphabet's size below 256: bytes above it are drawn again,
  // so every character is equally likely.
  constexpr unsigned kLimit = 256 - 256 % kSize;
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string candidate;
    unsigned char bytes[64];
    while (candidate.size() < length) {
      if (RAND_bytes(bytes, sizeof bytes) != 1) {
        OPENSSL_cleanse(bytes, sizeof bytes);
        if (!candidate.empty()) OPENSSL_cleanse(candidate.data(), candidate.size());
        return false;
      }
      for (const unsigned char b : bytes)
        if (b < kLimit && candidate.size() < length) candidate += kPasswordAlphabet[b % kSize];
    }
    OPENSSL_cleanse(bytes, sizeof bytes);
    bool upper = false, lower = false, digit = false;
    for (const char c : candidate) {
      upper = upper || (c >= 'A' && c <= 'Z');
      lower = lower || (c >= 'a' && c <= 'z');
      digit = digit || (c >= '0' && c <= '9');
    }
    if (upper && lower && digit) {
      out = std::move(candidate);
      return true;
    }
    OPENSSL_cleanse(candidate.data(), candidate.size());
  }
  return false;
}

bool GeneratePasswords(size_t count, std::vector<std::string>& out) {
  PasswordPlan made;
  std::set<std::string> seen;
  while (made.passwords.size() < count) {
    std::string p;
    if (!GeneratePassword(p)) {
      made.Wipe();
      return false;
    }
    if (!seen.insert(p).second) continue;  // about 2^-116: drawn again
    made.passwords.push_back(std::move(p));
  }
  for (const std::string& s : seen) OPENSSL_cleanse(const_cast<char*>(s.data()), s.size());
  out = std::move(made.passwords);
  return true;
}

bool AcceptablePassword(std::string_view password, std::string& reason) {
  if (password.empty()) {
    reason = "the new password is empty";
    return false;
  }
  if (password.size() > kMaxPasswordBytes) {
    reason = "the new password is longer than 64 bytes";
    return false;
  }
  if (!PrintableUtf8(password)) {
    reason = "the new password holds a control character or is not valid UTF-8";
    return false;
  }
  return true;
}

bool AcceptableUserName(std::string_view user, std::string& reason) {
  if (user.empty() || user.size() > kMaxPasswordBytes) {
    reason = "the user name must be 1 to 64 bytes";
    return false;
  }
  if (!PrintableUtf8(user) || user.find_first_of(" \t") != std::string_view::npos) {
    reason = "the user name holds a blank or a control character";
    return false;
  }
  return true;
}

}  // namespace orv
