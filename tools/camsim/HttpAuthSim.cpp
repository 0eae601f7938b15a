#include "HttpAuthSim.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "HttpResources.h"

namespace camsim {
namespace {

constexpr const char* kRealm = "camera";
constexpr size_t kKeptNonces = 32;

std::string Hex(const unsigned char* bytes, unsigned length) {
  std::string out;
  char buf[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
    out += buf;
  }
  return out;
}

std::string Hash(const std::string& algorithm, const std::string& text) {
  const bool sha = algorithm.rfind("SHA-256", 0) == 0;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, sha ? EVP_sha256() : EVP_md5(), nullptr);
  return Hex(digest, length);
}

std::string RandomHex(std::mt19937& random, int bytes) {
  std::string out;
  char buf[3];
  for (int i = 0; i < bytes; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(random() & 0xFF));
    out += buf;
  }
  return out;
}

// name=value pairs of a Digest answer; values quoted or not.
std::map<std::string, std::string> Params(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) ++i;
    const size_t eq = text.find('=', i);
    if (eq == std::string::npos) break;
    std::string name = text.substr(i, eq - i);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    i = eq + 1;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string value;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i++];
      }
      ++i;
    } else {
      while (i < text.size() && text[i] != ',') value += text[i++];
      while (!value.empty() && value.back() == ' ') value.pop_back();
    }
    out[name] = value;
  }
  return out;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

AuthVerdict CheckDigest(const DigestConfig& config, DigestState& state, const std::string& account,
                        const std::string& method, const std::string& target, const std::string& text) {
  auto p = Params(text);
  const std::string algorithm = p.count("algorithm") ? p["algorithm"] : "MD5";
  bool offered = false;
  for (const std::string& a : config.algorithms) offered = offered || a == algorithm;
  if (!offered || p["realm"] != kRealm || p["uri"] != target || p["opaque"] != state.opaque) return AuthVerdict::kBad;
  const auto it = state.nonces.find(p["nonce"]);
  if (it == state.nonces.end()) return AuthVerdict::kBad;
  const size_t colon = account.find(':');
  const std::string user = account.substr(0, colon);
  const std::string password = account.substr(colon + 1);
  if (p["username"] != user) return AuthVerdict::kBad;
  std::string ha1 = Hash(algorithm, user + ":" + kRealm + ":" + password);
  if (algorithm.size() > 5 && algorithm.compare(algorithm.size() - 5, 5, "-sess") == 0) {
    if (!p.count("cnonce")) return AuthVerdict::kBad;
    ha1 = Hash(algorithm, ha1 + ":" + p["nonce"] + ":" + p["cnonce"]);
  }
  const std::string ha2 = Hash(algorithm, method + ":" + target);
  std::string expected;
  if (config.qop) {
    if (p["qop"] != "auth" || p["nc"].size() != 8 || p["cnonce"].empty()) return AuthVerdict::kBad;
    const uint32_t nc = static_cast<uint32_t>(std::strtoul(p["nc"].c_str(), nullptr, 16));
    if (nc <= it->second.last_nc) return AuthVerdict::kBad;  // a replayed count
    expected = Hash(algorithm, ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":auth:" + ha2);
    if (expected != p["response"]) return AuthVerdict::kBad;
    it->second.last_nc = nc;
  } else {
    if (p.count("qop")) return AuthVerdict::kBad;
    expected = Hash(algorithm, ha1 + ":" + p["nonce"] + ":" + ha2);
    if (expected != p["response"]) return AuthVerdict::kBad;
  }
  // The answer is right; an expired nonce is reported stale (the credentials were fine).
  if (config.nonce_uses > 0 && it->second.uses >= config.nonce_uses) return AuthVerdict::kStale;
  ++it->second.uses;
  return AuthVerdict::kOk;
}

}  // namespace

const char* VerdictText(AuthVerdict verdict) {
  switch (verdict) {
    case AuthVerdict::kOk:
      return "ok";
    case AuthVerdict::kNone:
      return "none";
    case AuthVerdict::kBad:
      return "bad";
    case AuthVerdict::kStale:
      return "stale";
    case AuthVerdict::kWrongScheme:
      return "wrong-scheme";
  }
  return "bad";
}

AuthVerdict CheckAuthorization(const DigestConfig& config, DigestState& state, const std::string& account,
                               const std::string& method, const std::string& target, const std::string& value) {
  size_t start = value.find_first_not_of(' ');
  if (start == std::string::npos) return AuthVerdict::kNone;
  const std::string text = value.substr(start);
  if (StartsWith(text, "Basic ")) {
    if (config.mode == AuthMode::kDigest) return AuthVerdict::kWrongScheme;
    std::string decoded;
    return DecodeBase64(text.substr(6), decoded) && decoded == account ? AuthVerdict::kOk : AuthVerdict::kBad;
  }
  if (StartsWith(text, "Digest ")) {
    if (config.mode == AuthMode::kBasic) return AuthVerdict::kWrongScheme;
    return CheckDigest(config, state, account, method, target, text.substr(7));
  }
  return AuthVerdict::kBad;
}

std::string ChallengeLines(const DigestConfig& config, DigestState& state, bool stale, std::mt19937& random) {
  std::vector<std::string> challenges;
  if (config.mode != AuthMode::kBasic) {
    if (state.opaque.empty()) state.opaque = RandomHex(random, 8);
    for (const std::string& algorithm : config.algorithms) {
      const std::string nonce = RandomHex(random, 16);
      state.nonces[nonce] = {};
      state.order.push_back(nonce);
      if (state.order.size() > kKeptNonces) {
        state.nonces.erase(state.order.front());
        state.order.erase(state.order.begin());
      }
      std::string c = std::string("Digest realm=\"") + kRealm + "\", ";
      if (config.qop) c += "qop=\"auth\", ";
      c += "algorithm=" + algorithm + ", nonce=\"" + nonce + "\", opaque=\"" + state.opaque + "\"";
      if (stale) c += ", stale=true";
      challenges.push_back(c);
    }
  }
  if (config.mode != AuthMode::kDigest) challenges.push_back(std::string("Basic realm=\"") + kRealm + "\"");
  std::string out;
  if (config.one_line) {
    out = "WWW-Authenticate: ";
    for (size_t i = 0; i < challenges.size(); ++i) out += (i ? ", " : "") + challenges[i];
    return out + "\r\n";
  }
  for (const std::string& c : challenges) out += "WWW-Authenticate: " + c + "\r\n";
  return out;
}

bool ApplyAuthKey(const std::string& key, const std::string& value, DigestConfig& config, bool& ok) {
  ok = true;
  if (key == "auth") {
    if (value == "basic")
      config.mode = AuthMode::kBasic;
    else if (value == "digest")
      config.mode = AuthMode::kDigest;
    else if (value == "both")
      config.mode = AuthMode::kBoth;
    else
      ok = false;
  } else if (key == "algorithm") {
    config.algorithms.clear();
    std::istringstream in(value);
    std::string a;
    while (std::getline(in, a, ','))
      if (a == "MD5" || a == "MD5-sess" || a == "SHA-256" || a == "SHA-256-sess")
        config.algorithms.push_back(a);
      else
        ok = false;
    ok = ok && !config.algorithms.empty();
  } else if (key == "qop") {
    if (value == "auth")
      config.qop = true;
    else if (value == "none")
      config.qop = false;
    else
      ok = false;
  } else if (key == "nonce-uses") {
    ok = !value.empty() && value.size() < 7 && value.find_first_not_of("0123456789") == std::string::npos;
    if (ok) config.nonce_uses = std::stoi(value);
  } else if (key == "challenge") {
    if (value == "lines")
      config.one_line = false;
    else if (value == "one-line")
      config.one_line = true;
    else
      ok = false;
  } else {
    return false;
  }
  return true;
}

std::string AuthFields(const DigestConfig& config) {
  const DigestConfig defaults;
  if (config.mode == AuthMode::kBasic) return " auth=basic";
  if (config.mode == defaults.mode && config.algorithms == defaults.algorithms && config.qop == defaults.qop &&
      config.nonce_uses == defaults.nonce_uses && config.one_line == defaults.one_line)
    return {};
  std::string out = config.mode == AuthMode::kDigest ? " auth=digest" : " auth=both";
  out += " algorithm=";
  for (size_t i = 0; i < config.algorithms.size(); ++i) out += (i ? "," : "") + config.algorithms[i];
  out += config.qop ? " qop=auth" : " qop=none";
  if (config.nonce_uses > 0) out += " nonce-uses=" + std::to_string(config.nonce_uses);
  if (config.one_line) out += " challenge=one-line";
  return out;
}

std::string AuthKeysHelp() {
  return R"( Authentication (realm "camera"):
  auth=basic|digest|both               schemes the web server accepts (default both: it
                                       offers Digest first, then Basic)
  algorithm=A[,A...]                   Digest challenges offered, in order: MD5, MD5-sess,
                                       SHA-256, SHA-256-sess (default MD5)
  qop=auth|none                        Digest with qop=auth, or the older form without qop
  nonce-uses=N                         a nonce serves N requests, then is answered stale=true
                                       (0, the default: never)
  challenge=lines|one-line             one WWW-Authenticate line per challenge, or all in one
)";
}

}  // namespace camsim
