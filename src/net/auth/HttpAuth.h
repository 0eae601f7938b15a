#pragma once
// HTTP authentication of camera requests: the challenges of a 401 answer (Basic, Digest),
// the answer to a Digest challenge (MD5, MD5-sess, SHA-256, SHA-256-sess; with qop=auth or
// in the older form without qop), and the per-camera memory of the scheme a camera asked
// for.
//
// The challenge text comes from the camera and is untrusted: parsing is bounded in size
// and count, and a challenge whose values hold control characters is dropped, so nothing
// a camera sends can add a header line to the next request. The hashes come from OpenSSL's
// libcrypto; the client nonce from its random generator.
//
// Threads: the free functions are pure (no shared state) and may run on any thread.
// An AuthCache (one per session) is a table behind its own mutex, shared by every request
// of its session.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orv {

enum class AuthScheme { kBasic, kDigest };
enum class DigestAlgorithm { kMd5, kMd5Sess, kSha256, kSha256Sess };

struct AuthChallenge {
  AuthScheme scheme = AuthScheme::kBasic;
  std::string realm;
  std::string nonce;
  std::string opaque;
  DigestAlgorithm algorithm = DigestAlgorithm::kMd5;
  bool algorithm_given = false;  // the challenge named its algorithm (echoed back only then)
  bool qop_offered = false;      // the challenge carried a qop list
  bool qop_auth = false;         // "auth" is in that list
  bool stale = false;            // stale=true: the nonce expired, the credentials were fine
};

// Bounds of what is taken from a camera's challenges.
inline constexpr size_t kMaxChallengeText = 4096;  // bytes of WWW-Authenticate text in all
inline constexpr size_t kMaxChallenges = 8;        // challenges taken; the rest are ignored
inline constexpr size_t kMaxAuthParams = 16;       // parameters per challenge
inline constexpr size_t kMaxAuthValue = 512;       // bytes of one parameter value

// Every challenge of the WWW-Authenticate fields of a response header block (field names
// matched ignoring case; several fields and several challenges per field). Challenges of
// other schemes, Digest challenges without realm or nonce, with an algorithm or qop we
// cannot answer, or with control characters in a value are left out.
std::vector<AuthChallenge> ParseAuthChallenges(std::string_view header_block);
// The challenges of one field value.
void ParseAuthField(std::string_view value, std::vector<AuthChallenge>& out);
// The strongest challenge we can answer: Digest before Basic, SHA-256 before MD5, qop=auth
// before the older form. Null when there is none.
const AuthChallenge* StrongestChallenge(const std::vector<AuthChallenge>& challenges);
// The strongest Digest challenge of a 401's header block, if any; `basic_offered` (when
// given) tells whether a Basic challenge was among them.
std::optional<AuthChallenge> StrongestDigestChallenge(std::string_view header_block, bool* basic_offered = nullptr);

// The lower-case hex digest of `data` (MD5 for the MD5 algorithms, SHA-256 for the others).
std::string DigestHex(DigestAlgorithm algorithm, std::string_view data);
// A fresh client nonce: 16 bytes from the CSPRNG, as 32 hex digits. Empty when the
// generator fails (no answer is then sent).
std::string MakeClientNonce();
std::string_view AlgorithmName(DigestAlgorithm algorithm);

struct DigestRequest {
  std::string_view user;
  std::string_view password;
  std::string_view method;
  std::string_view uri;  // the request target as sent
  uint32_t nc = 1;       // nonce count of this request (counts from 1 per nonce)
  std::string_view cnonce;
};

// The value of the Authorization field answering `challenge`, e.g.
// Digest username="u", realm="r", uri="/p", algorithm=MD5, nonce="n", nc=00000001,
// cnonce="c", qop=auth, response="...", opaque="o". Empty when the user name holds a
// control character (it would break the header line).
std::string DigestAuthorization(const AuthChallenge& challenge, const DigestRequest& request);
// "Basic " and the Base64 form of user:password.
std::string BasicAuthorization(std::string_view user, std::string_view password);

// The scheme each camera (by "host:port") asked for, remembered for the life of the
// process so that a Digest camera gets Digest directly and never Basic again, and the
// cameras where Basic was accepted. At most kMaxEntries cameras are remembered; beyond
// that a camera starts each exchange as an unknown one.
//
// Beside it, by MAC, what a camera took, kept from one run to the next in a state file
// (Load, Save): a camera that took Basic over HTTPS is sent it at once next time, instead
// of being asked again. The file holds no secret: a MAC and a scheme name a line.
class AuthCache {
 public:
  static constexpr size_t kMaxEntries = 65536;
  // The state file's largest size; a larger one is not read (and not overwritten).
  static constexpr size_t kMaxFileBytes = 4u * 1024 * 1024;

  enum class MacScheme { kDigest, kBasicOverHttps, kBasic };

  // The remembered Digest challenge of `camera` with the next nonce count; false when the
  // camera is not known to use Digest.
  bool NextDigest(const std::string& camera, AuthChallenge& challenge, uint32_t& nc);
  // Remembers the Digest challenge (a new nonce starts its count again).
  void RememberDigest(const std::string& camera, const AuthChallenge& challenge);
  // Remembers that Basic was accepted (a camera already known to use Digest stays so).
  void RememberBasic(const std::string& camera);
  // The scheme remembered for `camera`, if any.
  std::optional<AuthScheme> Known(const std::string& camera);
  // Forgets every camera (tests; a new session); what Load read stays.
  void Clear();

  // What the camera of MAC `mac` (FormatMac's form, any case; empty: ignored) took.
  void RememberByMac(const std::string& mac, MacScheme scheme);
  std::optional<MacScheme> KnownByMac(const std::string& mac);
  bool TakesBasicOverHttps(const std::string& mac) { return KnownByMac(mac) == MacScheme::kBasicOverHttps; }

  // Reads the state file at `path` and keeps the path for Save. A missing file reads as
  // empty; lines that do not parse are skipped. False, with `error`, when the file cannot be
  // read: the memory by MAC then starts empty and Save leaves the file alone.
  bool Load(const std::string& path, std::string& error);
  // Writes the cameras remembered by MAC since Load into the file, merged with what other
  // runs wrote there meanwhile (this run's word wins for its cameras). True when there was
  // nothing to write or no file was loaded.
  bool Save(std::string& error);

  // The state file's text for `entries`, and the entries of a text (bad lines skipped).
  static std::string FormatStateText(const std::map<std::string, MacScheme>& entries);
  static std::map<std::string, MacScheme> ParseStateText(std::string_view text);

 private:
  struct Entry {
    AuthScheme scheme = AuthScheme::kBasic;
    AuthChallenge challenge;
    uint32_t nc = 0;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;  // guarded by mutex_
  std::map<std::string, MacScheme> by_mac_;         // guarded by mutex_; upper-case MACs
  std::set<std::string> changed_macs_;              // guarded by mutex_: to be saved
  std::string path_;                                // guarded by mutex_; empty: not loaded
};

}  // namespace orv
