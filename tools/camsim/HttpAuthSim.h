#pragma once
// What a simulated camera's web server asks of a request's Authorization line: Basic,
// Digest (RFC 7616: MD5, MD5-sess, SHA-256, SHA-256-sess, with qop=auth or the older form
// without it) or either. Its own reading and checking of the wire texts (no core code), so
// that the lab catches encoding faults on either side. Nonces expire after a set number of
// uses, answered with stale=true.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace camsim {

enum class AuthMode { kBasic, kDigest, kBoth };

struct DigestConfig {
  // Digest and Basic, as most cameras in the field offer them.
  AuthMode mode = AuthMode::kBoth;
  std::vector<std::string> algorithms = {"MD5"};  // one challenge each, in this order
  bool qop = true;                                // false: the older form without qop
  int nonce_uses = 0;                             // 0: a nonce never expires
  bool one_line = false;                          // all challenges in one WWW-Authenticate line
};

// The nonces a camera has issued (the last few) and their counts.
struct DigestState {
  struct Nonce {
    int uses = 0;
    uint32_t last_nc = 0;
  };
  std::map<std::string, Nonce> nonces;
  std::vector<std::string> order;  // oldest first
  std::string opaque;
};

enum class AuthVerdict { kOk, kNone, kBad, kStale, kWrongScheme };
const char* VerdictText(AuthVerdict verdict);

// Checks the value of an Authorization line against `account` ("user:password").
AuthVerdict CheckAuthorization(const DigestConfig& config, DigestState& state, const std::string& account,
                               const std::string& method, const std::string& target, const std::string& value);
// The WWW-Authenticate lines (each ending CR LF) of a 401, with fresh nonces.
std::string ChallengeLines(const DigestConfig& config, DigestState& state, bool stale, std::mt19937& random);

// Applies the camera keys auth=, algorithm=, qop=, nonce-uses=, challenge=; false when
// `key` is not one of them, `ok` false when its value is bad.
bool ApplyAuthKey(const std::string& key, const std::string& value, DigestConfig& config, bool& ok);
std::string AuthKeysHelp();
// The keys above as a description line carries them (" auth=..."), empty for the defaults.
std::string AuthFields(const DigestConfig& config);

}  // namespace camsim
