#include "net/auth/HttpAuth.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/AsciiText.h"
#include "base/StateFiles.h"
#include "net/HttpClient.h"

namespace orv {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// RFC 9110 token characters.
bool IsTokenChar(char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return c != '\0' && std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool HasControl(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

// Reads a challenge field value piece by piece.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }
  void SkipSeparators() {
    while (pos_ < text_.size() && (IsSpace(text_[pos_]) || text_[pos_] == ',')) ++pos_;
  }
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void Next() { ++pos_; }
  std::string_view Token() {
    const size_t start = pos_;
    while (pos_ < text_.size() && IsTokenChar(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  size_t Position() const { return pos_; }
  void Seek(size_t pos) { pos_ = pos; }
  // A quoted string after its opening quote; false when it does not end or grows too long.
  bool Quoted(std::string& out) {
    out.clear();
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (pos_ >= text_.size()) return false;
        c = text_[pos_++];
      }
      if (out.size() >= kMaxAuthValue) return false;
      out += c;
    }
    return false;
  }
  // Skips to the next comma outside quotes (a token68 or a malformed parameter).
  void SkipItem() {
    bool quoted = false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (quoted && c == '\\') {
        pos_ += 2;
        continue;
      }
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) return;
      ++pos_;
    }
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

struct RawChallenge {
  std::string scheme;
  std::vector<std::pair<std::string, std::string>> params;
};

std::optional<DigestAlgorithm> AlgorithmOf(std::string_view name) {
  if (EqualsIgnoringCase(name, "MD5")) return DigestAlgorithm::kMd5;
  if (EqualsIgnoringCase(name, "MD5-sess")) return DigestAlgorithm::kMd5Sess;
  if (EqualsIgnoringCase(name, "SHA-256")) return DigestAlgorithm::kSha256;
  if (EqualsIgnoringCase(name, "SHA-256-sess")) return DigestAlgorithm::kSha256Sess;
  return std::nullopt;
}

// A usable challenge from its raw parameters; nullopt when we cannot answer it.
std::optional<AuthChallenge> Interpret(const RawChallenge& raw) {
  AuthChallenge c;
  if (EqualsIgnoringCase(raw.scheme, "Basic")) {
    c.scheme = AuthScheme::kBasic;
  } else if (EqualsIgnoringCase(raw.scheme, "Digest")) {
    c.scheme = AuthScheme::kDigest;
  } else {
    return std::nullopt;
  }
  bool has_realm = false, has_nonce = false;
  for (const auto& [name, value] : raw.params) {
    if (HasControl(value)) return std::nullopt;
    if (EqualsIgnoringCase(name, "realm")) {
      c.realm = value;
      has_realm = true;
    } else if (EqualsIgnoringCase(name, "nonce")) {
      c.nonce = value;
      has_nonce = true;
    } else if (EqualsIgnoringCase(name, "opaque")) {
      c.opaque = value;
    } else if (EqualsIgnoringCase(name, "stale")) {
      c.stale = EqualsIgnoringCase(value, "true");
    } else if (EqualsIgnoringCase(name, "algorithm")) {
      const auto algorithm = AlgorithmOf(value);
      if (!algorithm) return std::nullopt;
      c.algorithm = *algorithm;
      c.algorithm_given = true;
    } else if (EqualsIgnoringCase(name, "qop")) {
      c.qop_offered = true;
      size_t pos = 0;
      while (pos <= value.size()) {
        size_t comma = value.find(',', pos);
        if (comma == std::string::npos) comma = value.size();
        std::string_view item = std::string_view(value).substr(pos, comma - pos);
        while (!item.empty() && IsSpace(item.front())) item.remove_prefix(1);
        while (!item.empty() && IsSpace(item.back())) item.remove_suffix(1);
        if (EqualsIgnoringCase(item, "auth")) c.qop_auth = true;
        pos = comma + 1;
      }
    }
  }
  if (c.scheme == AuthScheme::kDigest) {
    if (!has_realm || !has_nonce || c.nonce.empty()) return std::nullopt;
    if (c.qop_offered && !c.qop_auth) return std::nullopt;  // auth-int only: the body would be hashed
  }
  return c;
}

int Strength(const AuthChallenge& c) {
  if (c.scheme == AuthScheme::kBasic) return 0;
  int score = 10;
  if (c.algorithm == DigestAlgorithm::kSha256 || c.algorithm == DigestAlgorithm::kSha256Sess) score += 4;
  if (c.algorithm == DigestAlgorithm::kMd5 || c.algorithm == DigestAlgorithm::kSha256) score += 1;
  if (c.qop_auth) score += 2;
  return score;
}

// A quoted-string with backslashes before quotes and backslashes.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

void ParseAuthField(std::string_view value, std::vector<AuthChallenge>& out) {
  if (value.size() > kMaxChallengeText) value = value.substr(0, kMaxChallengeText);
  Scanner s(value);
  std::vector<RawChallenge> raws;
  size_t seen = 0;
  while (true) {
    s.SkipSeparators();
    if (s.AtEnd()) break;
    const std::string_view token = s.Token();
    if (token.empty()) {  // not a token: skip the item
      s.SkipItem();
      continue;
    }
    const size_t after_token = s.Position();
    s.SkipSpace();
    if (s.Peek() == '=' && !raws.empty()) {
      // A parameter of the current challenge (or the start of a token68, which ends in '=').
      s.Next();
      s.SkipSpace();
      std::string v;
      bool ok = true;
      if (s.Peek() == '"') {
        s.Next();
        ok = s.Quoted(v);
      } else {
        const std::string_view t = s.Token();
        if (t.size() > kMaxAuthValue) ok = false;
        v = std::string(t);
        if (t.empty() && s.Peek() == '=') ok = false;  // token68 padding
      }
      if (!ok) {
        s.SkipItem();
        continue;
      }
      RawChallenge& current = raws.back();
      if (current.params.size() < kMaxAuthParams) current.params.emplace_back(std::string(token), std::move(v));
      continue;
    }
    s.Seek(after_token);
    // A new challenge: its scheme name.
    if (++seen > kMaxChallenges) break;
    raws.push_back(RawChallenge{std::string(token), {}});
    s.SkipSpace();
    // A token68 (e.g. "Negotiate abc==") is skipped; a parameter is read by the loop.
    const size_t before = s.Position();
    if (s.Token().empty()) continue;
    s.SkipSpace();
    if (s.AtEnd() || s.Peek() == ',') continue;
    if (s.Peek() == '=') {
      while (s.Peek() == '=') s.Next();
      s.SkipSpace();
      if (s.AtEnd() || s.Peek() == ',') continue;
    }
    s.Seek(before);
  }
  for (const RawChallenge& raw : raws) {
    if (out.size() >= kMaxChallenges) break;
    if (auto c = Interpret(raw)) out.push_back(std::move(*c));
  }
}

std::vector<AuthChallenge> ParseAuthChallenges(std::string_view header_block) {
  std::vector<AuthChallenge> out;
  size_t budget = kMaxChallengeText;
  size_t pos = 0;
  std::string field;  // the WWW-Authenticate value being gathered (with folded lines)
  bool in_field = false;
  auto flush = [&] {
    if (in_field) ParseAuthField(field, out);
    field.clear();
    in_field = false;
  };
  while (pos < header_block.size()) {
    size_t eol = header_block.find('\n', pos);
    if (eol == std::string_view::npos) eol = header_block.size();
    std::string_view line = header_block.substr(pos, eol - pos);
    pos = eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && IsSpace(line.front())) {  // an obsolete folded continuation
      if (in_field && line.size() <= budget) {
        field += ' ';
        field.append(line);
        budget -= line.size();
      }
      continue;
    }
    flush();
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
    if (!EqualsIgnoringCase(name, "WWW-Authenticate")) continue;
    std::string_view value = line.substr(colon + 1);
    if (value.size() > budget) continue;
    budget -= value.size();
    field.assign(value);
    in_field = true;
  }
  flush();
  return out;
}

const AuthChallenge* StrongestChallenge(const std::vector<AuthChallenge>& challenges) {
  const AuthChallenge* best = nullptr;
  for (const AuthChallenge& c : challenges)
    if (!best || Strength(c) > Strength(*best)) best = &c;
  return best;
}

std::optional<AuthChallenge> StrongestDigestChallenge(std::string_view header_block, bool* basic_offered) {
  std::vector<AuthChallenge> digests;
  if (basic_offered) *basic_offered = false;
  for (AuthChallenge& c : ParseAuthChallenges(header_block)) {
    if (c.scheme == AuthScheme::kDigest)
      digests.push_back(std::move(c));
    else if (basic_offered)
      *basic_offered = true;
  }
  const AuthChallenge* best = StrongestChallenge(digests);
  if (!best) return std::nullopt;
  return *best;
}

std::string_view AlgorithmName(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::kMd5:
      return "MD5";
    case DigestAlgorithm::kMd5Sess:
      return "MD5-sess";
    case DigestAlgorithm::kSha256:
      return "SHA-256";
    case DigestAlgorithm::kSha256Sess:
      return "SHA-256-sess";
  }
  return "MD5";
}

std::string DigestHex(DigestAlgorithm algorithm, std::string_view data) {
  const bool sha = algorithm == DigestAlgorithm::kSha256 || algorithm == DigestAlgorithm::kSha256Sess;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, sha ? EVP_sha256() : EVP_md5(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string MakeClientNonce() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string DigestAuthorization(const AuthChallenge& c, const DigestRequest& r) {
  if (HasControl(r.user) || HasControl(r.uri) || HasControl(r.cnonce) || r.cnonce.empty()) return {};
  const DigestAlgorithm a = c.algorithm;
  const bool sess = a == DigestAlgorithm::kMd5Sess || a == DigestAlgorithm::kSha256Sess;
  std::string ha1 = DigestHex(a, std::string(r.user) + ":" + c.realm + ":" + std::string(r.password));
  if (sess) ha1 = DigestHex(a, ha1 + ":" + c.nonce + ":" + std::string(r.cnonce));
  const std::string ha2 = DigestHex(a, std::string(r.method) + ":" + std::string(r.uri));
  char nc[9];
  std::snprintf(nc, sizeof nc, "%08x", static_cast<unsigned>(r.nc));
  const bool qop = c.qop_auth;
  const std::string response =
      qop ? DigestHex(a, ha1 + ":" + c.nonce + ":" + nc + ":" + std::string(r.cnonce) + ":auth:" + ha2)
          : DigestHex(a, ha1 + ":" + c.nonce + ":" + ha2);
  if (ha1.empty() || ha2.empty() || response.empty()) return {};
  std::string out = "Digest username=" + Quote(r.user) + ", realm=" + Quote(c.realm) + ", uri=" + Quote(r.uri);
  if (c.algorithm_given) out += ", algorithm=" + std::string(AlgorithmName(a));
  out += ", nonce=" + Quote(c.nonce);
  if (qop || sess) out += ", nc=" + std::string(nc) + ", cnonce=" + Quote(r.cnonce);
  if (qop) out += ", qop=auth";
  out += ", response=" + Quote(response);
  if (!c.opaque.empty()) out += ", opaque=" + Quote(c.opaque);
  return out;
}

std::string BasicAuthorization(std::string_view user, std::string_view password) {
  std::string account;
  account.append(user).append(":").append(password);
  return "Basic " + CHttpClient::EncodeBase64(account);
}

bool AuthCache::NextDigest(const std::string& camera, AuthChallenge& challenge, uint32_t& nc) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = entries_.find(camera);
  if (it == entries_.end() || it->second.scheme != AuthScheme::kDigest) return false;
  challenge = it->second.challenge;
  nc = ++it->second.nc;
  return true;
}

void AuthCache::RememberDigest(const std::string& camera, const AuthChallenge& challenge) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(camera);
  if (it == entries_.end()) {
    if (entries_.size() >= kMaxEntries) return;
    it = entries_.emplace(camera, Entry{}).first;
  }
  Entry& e = it->second;
  if (e.scheme != AuthScheme::kDigest || e.challenge.nonce != challenge.nonce) e.nc = 0;
  e.scheme = AuthScheme::kDigest;
  e.challenge = challenge;
  e.challenge.stale = false;
}

void AuthCache::RememberBasic(const std::string& camera) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entries_.count(camera) || entries_.size() >= kMaxEntries) return;
  entries_.emplace(camera, Entry{});
}

std::optional<AuthScheme> AuthCache::Known(const std::string& camera) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = entries_.find(camera);
  if (it == entries_.end()) return std::nullopt;
  return it->second.scheme;
}

void AuthCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

namespace {

std::string UpperMac(std::string_view mac) {
  std::string out(mac);
  for (char& c : out)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsMacText(std::string_view text) {
  if (text.size() != 17) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (i % 3 == 2 ? c != ':' : !hex) return false;
  }
  return true;
}

constexpr std::pair<AuthCache::MacScheme, const char*> kMacSchemeNames[] = {
    {AuthCache::MacScheme::kDigest, "digest"},
    {AuthCache::MacScheme::kBasicOverHttps, "basic-https"},
    {AuthCache::MacScheme::kBasic, "basic"},
};

}  // namespace

void AuthCache::RememberByMac(const std::string& mac, MacScheme scheme) {
  if (!IsMacText(mac)) return;
  const std::string key = UpperMac(mac);
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = by_mac_.find(key);
  if (it != by_mac_.end() && it->second == scheme) return;
  if (it == by_mac_.end() && by_mac_.size() >= kMaxEntries) return;
  by_mac_[key] = scheme;
  changed_macs_.insert(key);
}

std::optional<AuthCache::MacScheme> AuthCache::KnownByMac(const std::string& mac) {
  if (mac.empty()) return std::nullopt;
  const std::string key = UpperMac(mac);
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = by_mac_.find(key);
  if (it == by_mac_.end()) return std::nullopt;
  return it->second;
}

std::string AuthCache::FormatStateText(const std::map<std::string, MacScheme>& entries) {
  std::string text =
      "# The HTTP authentication each camera took, by MAC address: digest, basic-https (Basic\n"
      "# over HTTPS) or basic (over plain HTTP, with the user's word). Written by Orvandel;\n"
      "# no password is kept here. Deleting the file forgets them all.\n";
  for (const auto& [mac, scheme] : entries) {
    for (const auto& [value, name] : kMacSchemeNames)
      if (value == scheme) text.append(mac).append(" ").append(name).append("\n");
  }
  return text;
}

std::map<std::string, AuthCache::MacScheme> AuthCache::ParseStateText(std::string_view text) {
  std::map<std::string, MacScheme> entries;
  while (!text.empty() && entries.size() < kMaxEntries) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t space = line.find(' ');
    if (line.empty() || line.front() == '#' || space == std::string_view::npos) continue;
    const std::string_view mac = line.substr(0, space), name = line.substr(space + 1);
    if (!IsMacText(mac)) continue;
    for (const auto& [value, known] : kMacSchemeNames)
      if (name == known) entries[UpperMac(mac)] = value;
  }
  return entries;
}

bool AuthCache::Load(const std::string& path, std::string& error) {
  std::string text;
  const bool read = ReadSmallFile(path, kMaxFileBytes, text, error);
  std::lock_guard<std::mutex> lock(mutex_);
  by_mac_ = read ? ParseStateText(text) : std::map<std::string, MacScheme>{};
  changed_macs_.clear();
  path_ = read ? path : std::string();
  return read;
}

bool AuthCache::Save(std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (path_.empty() || changed_macs_.empty()) return true;
  // Another run may have written the file since it was read: its cameras are kept, and
  // this run's word stands for the cameras it talked to.
  std::string text;
  if (!ReadSmallFile(path_, kMaxFileBytes, text, error)) return false;
  std::map<std::string, MacScheme> merged = ParseStateText(text);
  for (const std::string& mac : changed_macs_) merged[mac] = by_mac_[mac];
  if (!ReplaceStateFile(path_, FormatStateText(merged), error)) return false;
  changed_macs_.clear();
  return true;
}

}  // namespace orv
