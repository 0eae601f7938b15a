#include "net/auth/HttpAuth.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "HttpTestServer.h"
#include "model/DeviceCredentials.h"
#include "net/HttpClient.h"

namespace orv {
namespace {

// RFC 7616, section 3.9.1: the challenge, the user's input and the client nonce.
constexpr const char* kNonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
constexpr const char* kOpaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS";
constexpr const char* kCnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";

std::string Rfc7616Challenge(const std::string& algorithm) {
  return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest\r\n    realm=\"http-auth@example.org\",\r\n"
         "    qop=\"auth, auth-int\",\r\n    algorithm=" +
         algorithm + ",\r\n    nonce=\"" + kNonce + "\",\r\n    opaque=\"" + kOpaque + "\"\r\n\r\n";
}

TEST(HttpAuth, AnswersTheWorkedExampleOfRfc7616ByteForByte) {
  struct Case {
    const char* algorithm;
    const char* response;
  } cases[] = {
      {"MD5", "8ca523f5e9506fed4657c9700eebdbec"},
      {"SHA-256", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    const auto challenges = ParseAuthChallenges(Rfc7616Challenge(c.algorithm));
    ASSERT_EQ(challenges.size(), 1u);
    const std::string header = DigestAuthorization(
        challenges[0], DigestRequest{"Mufasa", "Circle of Life", "GET", "/dir/index.html", 1, kCnonce});
    EXPECT_EQ(header, std::string("Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
                                  "uri=\"/dir/index.html\", algorithm=") +
                          c.algorithm + ", nonce=\"" + kNonce + "\", nc=00000001, cnonce=\"" + kCnonce +
                          "\", qop=auth, response=\"" + c.response + "\", opaque=\"" + kOpaque + "\"");
  }
}

TEST(HttpAuth, AnswersTheOlderFormsOfRfc2617) {
  // RFC 2617, section 3.5 (qop=auth, no algorithm named: MD5, not echoed).
  auto challenges = ParseAuthChallenges(
      "WWW-Authenticate: Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
      "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"\r\n");
  ASSERT_EQ(challenges.size(), 1u);
  std::string header = DigestAuthorization(
      challenges[0], DigestRequest{"Mufasa", "Circle Of Life", "GET", "/dir/index.html", 1, "0a4f113b"});
  EXPECT_NE(header.find("response=\"6629fae49393a05397450978507c4ef1\""), std::string::npos) << header;
  EXPECT_EQ(header.find("algorithm="), std::string::npos);

  // Without qop (RFC 2069): H(HA1:nonce:HA2), no nc, cnonce or qop.
  challenges = ParseAuthChallenges("WWW-Authenticate: Digest realm=r, nonce=n\r\n");
  ASSERT_EQ(challenges.size(), 1u);
  header = DigestAuthorization(challenges[0], DigestRequest{"u", "p", "GET", "/x", 1, "c"});
  const std::string expected = DigestHex(DigestAlgorithm::kMd5, DigestHex(DigestAlgorithm::kMd5, "u:r:p") +
                                                                    ":n:" + DigestHex(DigestAlgorithm::kMd5, "GET:/x"));
  EXPECT_EQ(header, "Digest username=\"u\", realm=\"r\", uri=\"/x\", nonce=\"n\", response=\"" + expected + "\"");

  // -sess: HA1 = H(H(user:realm:password):nonce:cnonce).
  challenges =
      ParseAuthChallenges("WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=auth, algorithm=SHA-256-sess\r\n");
  ASSERT_EQ(challenges.size(), 1u);
  header = DigestAuthorization(challenges[0], DigestRequest{"u", "p", "PUT", "/f", 2, "c"});
  const auto H = [](const std::string& t) { return DigestHex(DigestAlgorithm::kSha256, t); };
  const std::string ha1 = H(H("u:r:p") + ":n:c");
  EXPECT_NE(header.find("response=\"" + H(ha1 + ":n:00000002:c:auth:" + H("PUT:/f")) + "\""), std::string::npos)
      << header;
  EXPECT_NE(header.find("algorithm=SHA-256-sess"), std::string::npos);
}

TEST(HttpAuth, ParsesChallengesAndPicksTheStrongest) {
  struct Case {
    const char* block;
    size_t count;  // challenges we can answer
    AuthScheme scheme;
    DigestAlgorithm algorithm;
    const char* nonce;
  } cases[] = {
      {"WWW-Authenticate: Basic realm=\"cam\"\r\n", 1, AuthScheme::kBasic, DigestAlgorithm::kMd5, ""},
      // Several challenges in one line, Basic first; unquoted values; names in any case.
      {"www-authenticate: Basic realm=\"cam\", Digest REALM=cam, Nonce=abc, QOP=\"auth\"\r\n", 2, AuthScheme::kDigest,
       DigestAlgorithm::kMd5, "abc"},
      // Several lines: SHA-256 wins over MD5 whatever the order.
      {"WWW-Authenticate: Digest realm=\"c\", nonce=\"m\", algorithm=MD5, qop=\"auth\"\r\nX: y\r\n"
       "WWW-Authenticate: Digest realm=\"c\", nonce=\"s\", algorithm=SHA-256, qop=\"auth\"\r\n",
       2, AuthScheme::kDigest, DigestAlgorithm::kSha256, "s"},
      // A token68 scheme and an unknown algorithm are passed over; escapes in quotes.
      {"WWW-Authenticate: Negotiate abc==, Digest realm=\"a\\\"b\", nonce=\"x,y\", algorithm=SHA-512-256, "
       "Digest realm=\"a\\\"b\", nonce=\"x,y\", algorithm=md5-sess, qop=\"auth-int, auth\"\r\n",
       1, AuthScheme::kDigest, DigestAlgorithm::kMd5Sess, "x,y"},
      // Unusable: auth-int only, no nonce, a control character in a value, a quote not ended.
      {"WWW-Authenticate: Digest realm=r, nonce=n, qop=\"auth-int\"\r\n"
       "WWW-Authenticate: Digest realm=r\r\n"
       "WWW-Authenticate: Digest realm=\"r\x01\", nonce=n\r\n"
       "WWW-Authenticate: Digest realm=r, nonce=\"n\r\n",
       0, AuthScheme::kBasic, DigestAlgorithm::kMd5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const auto challenges = ParseAuthChallenges(c.block);
    EXPECT_EQ(challenges.size(), c.count);
    const AuthChallenge* best = StrongestChallenge(challenges);
    if (c.count == 0) {
      EXPECT_EQ(best, nullptr);
      continue;
    }
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->scheme, c.scheme);
    if (c.scheme == AuthScheme::kDigest) {
      EXPECT_EQ(best->algorithm, c.algorithm);
      EXPECT_EQ(best->nonce, c.nonce);
      EXPECT_TRUE(best->qop_auth);
    }
  }
  const auto stale = ParseAuthChallenges("WWW-Authenticate: Digest realm=r, nonce=n2, stale=TRUE\r\n");
  ASSERT_EQ(stale.size(), 1u);
  EXPECT_TRUE(stale[0].stale);
  EXPECT_EQ(ParseAuthChallenges("WWW-Authenticate: Digest realm=\"a\\\"b\", nonce=n\r\n").at(0).realm, "a\"b");
}

TEST(HttpAuth, BoundsWhatACameraMaySend) {
  // Many challenges: only the first kMaxChallenges are looked at.
  std::string many = "WWW-Authenticate: ";
  for (int i = 0; i < 1000; ++i) many += "Digest realm=r, nonce=n" + std::to_string(i) + ", ";
  EXPECT_LE(ParseAuthChallenges(many + "\r\n").size(), kMaxChallenges);
  // A value longer than kMaxAuthValue drops its challenge.
  EXPECT_TRUE(
      ParseAuthChallenges("WWW-Authenticate: Digest realm=r, nonce=\"" + std::string(kMaxAuthValue + 1, 'x') + "\"\r\n")
          .empty());
  // Many parameters: the extra ones are ignored, the challenge still parses.
  std::string params = "WWW-Authenticate: Digest realm=r, nonce=n";
  for (int i = 0; i < 100; ++i) params += ", x" + std::to_string(i) + "=y";
  EXPECT_EQ(ParseAuthChallenges(params + "\r\n").size(), 1u);
  // A quote in a value is escaped when echoed; a user name with CR LF is never sent.
  AuthChallenge c;
  c.scheme = AuthScheme::kDigest;
  c.realm = "a\"b";
  c.nonce = "n";
  EXPECT_NE(DigestAuthorization(c, DigestRequest{"u", "p", "GET", "/", 1, "c"}).find("realm=\"a\\\"b\""),
            std::string::npos);
  EXPECT_TRUE(DigestAuthorization(c, DigestRequest{"u\r\nX: y", "p", "GET", "/", 1, "c"}).empty());
}

TEST(HttpAuth, ClientNoncesAreFreshAndMemoryCountsPerNonce) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string cnonce = MakeClientNonce();
    EXPECT_EQ(cnonce.size(), 32u);
    EXPECT_TRUE(seen.insert(cnonce).second);
  }
  AuthCache memory;
  AuthChallenge c;
  uint32_t nc = 0;
  EXPECT_FALSE(memory.NextDigest("10.0.0.1:80", c, nc));
  memory.RememberBasic("10.0.0.1:80");
  EXPECT_EQ(memory.Known("10.0.0.1:80"), AuthScheme::kBasic);
  c.scheme = AuthScheme::kDigest;
  c.nonce = "one";
  memory.RememberDigest("10.0.0.1:80", c);
  memory.RememberBasic("10.0.0.1:80");  // a Digest camera stays a Digest camera
  EXPECT_EQ(memory.Known("10.0.0.1:80"), AuthScheme::kDigest);
  ASSERT_TRUE(memory.NextDigest("10.0.0.1:80", c, nc));
  EXPECT_EQ(nc, 1u);
  ASSERT_TRUE(memory.NextDigest("10.0.0.1:80", c, nc));
  EXPECT_EQ(nc, 2u);
  c.nonce = "two";
  memory.RememberDigest("10.0.0.1:80", c);
  ASSERT_TRUE(memory.NextDigest("10.0.0.1:80", c, nc));
  EXPECT_EQ(nc, 1u);
  EXPECT_EQ(c.nonce, "two");
  memory.Clear();
}

// How the client's requests go to servers that refuse them in different ways: each row is
// a server's answers in turn (its last answer repeats), whether the user allowed Basic over
// plain HTTP, and the schemes the client sends. The first request never carries a password.
TEST(HttpAuth, RetriesOnlyWhereAnotherTryCanSucceed) {
  const std::string digest = "HTTP/1.1 401 X\r\nWWW-Authenticate: Digest realm=\"c\", qop=\"auth\", nonce=\"";
  const std::string basic = "HTTP/1.1 401 X\r\nWWW-Authenticate: Basic realm=\"c\"\r\nContent-Length: 0\r\n\r\n";
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK";
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    bool plain_basic;
    std::vector<std::string> schemes;
    bool performed;
    bool unauthorized;
    bool basic_refused;
  } cases[] = {
      {"nothing asked", {ok}, false, {""}, true, false, false},
      {"only basic, not allowed: no password sent", {basic}, false, {""}, false, false, true},
      {"only basic, allowed", {basic, ok}, true, {"", "Basic"}, true, false, false},
      {"basic refused", {basic}, true, {"", "Basic"}, false, true, false},
      {"digest accepted",
       {digest + "n1\"\r\nContent-Length: 0\r\n\r\n", ok},
       false,
       {"", "Digest"},
       true,
       false,
       false},
      {"digest refused",
       {digest + "n1\"\r\nContent-Length: 0\r\n\r\n", digest + "n2\"\r\nContent-Length: 0\r\n\r\n"},
       false,
       {"", "Digest"},
       false,
       true,
       false},
      {"stale once",
       {digest + "n1\"\r\nContent-Length: 0\r\n\r\n", digest + "n2\", stale=true\r\nContent-Length: 0\r\n\r\n", ok},
       false,
       {"", "Digest", "Digest"},
       true,
       false,
       false},
      {"stale forever",
       {digest + "n1\"\r\nContent-Length: 0\r\n\r\n", digest + "n2\", stale=true\r\nContent-Length: 0\r\n\r\n"},
       false,
       {"", "Digest", "Digest"},
       false,
       true,
       false},
      {"only basic after digest",
       {digest + "n1\"\r\nContent-Length: 0\r\n\r\n", basic},
       true,
       {"", "Digest"},
       false,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuthCache cache;  // the session's, shared by its requests
    size_t served = 0;
    test::HttpTestServer server(
        [&](const test::Request&) { return test::Plain(c.answers[std::min(served++, c.answers.size() - 1)]); });
    ASSERT_TRUE(server.ok());
    CHttpClient client;
    client.SetCredentials({"u", "p", c.plain_basic});
    client.SetAuthCache(&cache);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/x";
    EXPECT_EQ(client.Perform(url, REQUEST_GET, 1000, 1000, 0), c.performed);
    EXPECT_EQ(client.Unauthorized(), c.unauthorized);
    EXPECT_EQ(client.BasicRefused(), c.basic_refused);
    if (c.basic_refused) {
      EXPECT_EQ(client.FailureReason(), kBasicRefusedReason);
    }
    std::vector<std::string> schemes;
    for (const test::Request& r : server.requests()) {
      const size_t at = r.head.find("Authorization: ");
      schemes.push_back(at == std::string::npos ? "" : r.head.substr(at + 15, r.head.find(' ', at + 15) - at - 15));
    }
    EXPECT_EQ(schemes, c.schemes);
    // A camera that asked for Digest is asked with Digest first from then on.
    if (c.schemes.size() > 1 && c.schemes[1] == "Digest") {
      CHttpClient next;
      next.SetCredentials({"u", "p"});
      next.SetAuthCache(&cache);
      next.Perform(url, REQUEST_GET, 1000, 1000, 0);
      const auto requests = server.requests();
      ASSERT_GT(requests.size(), c.schemes.size());
      EXPECT_NE(requests[c.schemes.size()].head.find("Authorization: Digest "), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orv
