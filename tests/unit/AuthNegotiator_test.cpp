#include "net/auth/AuthNegotiator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "HttpTestServer.h"
#include "base/StateFiles.h"
#include "net/HttpClient.h"

namespace orv {
namespace {

constexpr const char* kCamera = "10.1.2.3:80";

std::string DigestChallenge(const std::string& nonce, const std::string& extra = "") {
  return "HTTP/1.1 401 X\r\nWWW-Authenticate: Digest realm=\"c\", qop=\"auth\", nonce=\"" + nonce + "\"" + extra +
         "\r\n\r\n";
}
const std::string kBasicOnly = "HTTP/1.1 401 X\r\nWWW-Authenticate: Basic realm=\"c\"\r\n\r\n";
const std::string kOk = "HTTP/1.1 200 OK\r\n\r\n";

// The scheme and nonce of an Authorization value: "Basic", "Digest n1", or "" for none.
std::string Summary(const std::string& authorization) {
  if (authorization.empty()) return "";
  const std::string scheme = authorization.substr(0, authorization.find(' '));
  if (scheme != "Digest") return scheme;
  std::smatch m;
  return std::regex_search(authorization, m, std::regex("nonce=\"([^\"]*)\"")) ? "Digest " + m[1].str() : "Digest ?";
}

// Each policy against cameras that answer in different ways: the answers in turn (the last
// repeats), what the memory knew of the camera before, whether the user allowed Basic over
// plain HTTP, whether the requests go over HTTPS, what each request carried, and the
// outcome. Nothing is sent with a password until the camera asks; Basic only where it may go.
TEST(AuthNegotiator, EachPolicyAnswersEachKindOfCamera) {
  enum class Known { kNothing, kBasic, kDigestN0 };
  struct Case {
    const char* name;
    AuthPolicy policy;
    Known known;
    bool plain_basic;
    bool secure;
    std::vector<std::string> answers;
    std::vector<std::string> sent;
    AuthNegotiator::Outcome outcome;
  };
  const AuthPolicy vendor = AuthPolicy::VendorHttp();
  const AuthPolicy onvif = AuthPolicy::OnvifTransport();
  using O = AuthNegotiator::Outcome;
  const Case cases[] = {
      {"vendor: nothing on the first request", vendor, Known::kNothing, false, false, {kOk}, {""}, O::kAnswered},
      {"onvif: nothing on the first request", onvif, Known::kNothing, false, false, {kOk}, {""}, O::kAnswered},
      {"basic known, not allowed: nothing", onvif, Known::kBasic, false, false, {kOk}, {""}, O::kAnswered},
      {"basic known and allowed: basic at once", vendor, Known::kBasic, true, false, {kOk}, {"Basic"}, O::kAnswered},
      {"basic known, over https: basic at once", onvif, Known::kBasic, false, true, {kOk}, {"Basic"}, O::kAnswered},
      {"vendor: digest answered",
       vendor,
       Known::kNothing,
       true,
       false,
       {DigestChallenge("n1"), kOk},
       {"", "Digest n1"},
       O::kAnswered},
      {"only basic over plain http, not allowed: no password sent",
       vendor,
       Known::kNothing,
       false,
       false,
       {kBasicOnly},
       {""},
       O::kBasicRefused},
      {"only basic over plain http, allowed: basic once",
       vendor,
       Known::kNothing,
       true,
       false,
       {kBasicOnly},
       {"", "Basic"},
       O::kRefused},
      {"only basic over https: basic",
       onvif,
       Known::kNothing,
       false,
       true,
       {kBasicOnly, kOk},
       {"", "Basic"},
       O::kAnswered},
      {"basic, then digest offered",
       onvif,
       Known::kNothing,
       true,
       false,
       {kBasicOnly, DigestChallenge("n1"), kOk},
       {"", "Basic", "Digest n1"},
       O::kAnswered},
      {"fresh digest refused",
       vendor,
       Known::kNothing,
       false,
       false,
       {DigestChallenge("n1"), DigestChallenge("n2")},
       {"", "Digest n1"},
       O::kRefused},
      {"stale nonce renewed once",
       vendor,
       Known::kNothing,
       false,
       false,
       {DigestChallenge("n1"), DigestChallenge("n2", ", stale=true"), kOk},
       {"", "Digest n1", "Digest n2"},
       O::kAnswered},
      {"stale forever",
       onvif,
       Known::kNothing,
       false,
       false,
       {DigestChallenge("n1"), DigestChallenge("n2", ", stale=true")},
       {"", "Digest n1", "Digest n2"},
       O::kRefused},
      {"remembered digest sent directly", vendor, Known::kDigestN0, false, false, {kOk}, {"Digest n0"}, O::kAnswered},
      {"remembered nonce expired",
       onvif,
       Known::kDigestN0,
       false,
       false,
       {DigestChallenge("n1"), kOk},
       {"Digest n0", "Digest n1"},
       O::kAnswered},
      {"vendor: remembered nonce offered again means a wrong password",
       vendor,
       Known::kDigestN0,
       false,
       false,
       {DigestChallenge("n0")},
       {"Digest n0"},
       O::kRefused},
      {"onvif: remembered nonce offered again is answered once more",
       onvif,
       Known::kDigestN0,
       false,
       false,
       {DigestChallenge("n0")},
       {"Digest n0", "Digest n0"},
       O::kRefused},
      {"digest camera answering only basic",
       vendor,
       Known::kDigestN0,
       true,
       false,
       {kBasicOnly},
       {"Digest n0"},
       O::kRefused},
      {"another status is the answer",
       vendor,
       Known::kNothing,
       false,
       false,
       {"HTTP/1.1 404 X\r\n\r\n"},
       {""},
       O::kAnswered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuthCache memory;
    if (c.known == Known::kBasic) memory.RememberBasic(kCamera);
    if (c.known == Known::kDigestN0) {
      AuthChallenge n0;
      n0.scheme = AuthScheme::kDigest;
      n0.realm = "c";
      n0.nonce = "n0";
      n0.qop_offered = n0.qop_auth = true;
      memory.RememberDigest(kCamera, n0);
    }
    AuthNegotiator negotiator(c.policy, DeviceCredentials{"u", "p", c.plain_basic}, memory);
    std::vector<std::string> sent;
    const AuthNegotiator::Outcome outcome =
        negotiator.Run(AuthPeer{kCamera, "", c.secure}, "GET", "/x",
                       [&](const std::string& authorization, AuthNegotiator::Reply& reply) {
                         const std::string& answer = c.answers[std::min(sent.size(), c.answers.size() - 1)];
                         sent.push_back(Summary(authorization));
                         reply.status = std::stoll(answer.substr(9, 3));
                         reply.header = answer;
                         reply.secure = c.secure;
                         return true;
                       });
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_LE(sent.size(), static_cast<size_t>(AuthNegotiator::kMaxRequests));
  }
}

AuthNegotiator::Sender Answer(std::string text, std::vector<std::string>* sent = nullptr) {
  return [text, sent](const std::string& authorization, AuthNegotiator::Reply& reply) {
    if (sent) sent->push_back(Summary(authorization));
    reply.status = std::stoll(text.substr(9, 3));
    reply.header = text;
    return true;
  };
}

TEST(AuthNegotiator, RemembersWhatTheCameraTook) {
  AuthCache memory;
  AuthNegotiator negotiator(AuthPolicy::VendorHttp(), DeviceCredentials{"u", "p", true}, memory);
  // Basic, allowed, after the camera asked for it.
  int asked = 0;
  EXPECT_EQ(negotiator.Run(kCamera, "GET", "/",
                           [&](const std::string&, AuthNegotiator::Reply& reply) {
                             reply.status = asked++ == 0 ? 401 : 200;
                             reply.header = kBasicOnly;
                             return true;
                           }),
            AuthNegotiator::Outcome::kAnswered);
  EXPECT_EQ(memory.Known(kCamera), AuthScheme::kBasic);
  // A refusal that asks for Digest turns the camera into a Digest camera for good.
  EXPECT_EQ(negotiator.Run(kCamera, "GET", "/", Answer(DigestChallenge("n1"))), AuthNegotiator::Outcome::kRefused);
  EXPECT_EQ(memory.Known(kCamera), AuthScheme::kDigest);
  // A request that gets no answer fails at once.
  int calls = 0;
  EXPECT_EQ(negotiator.Run(kCamera, "GET", "/",
                           [&](const std::string&, AuthNegotiator::Reply&) {
                             ++calls;
                             return false;
                           }),
            AuthNegotiator::Outcome::kFailed);
  EXPECT_EQ(calls, 1);
}

// A camera that took Basic over HTTPS is known by its MAC in the next run (the state file),
// and gets Basic on its first request there; over plain HTTP the same camera is asked first
// and, without the user's word, gets nothing.
TEST(AuthNegotiator, BasicOverHttpsIsRememberedByMacBetweenRuns) {
  char dir[] = "/tmp/orv-auth-state-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/auth-schemes";
  const std::string mac = "02:00:00:00:00:0a";
  std::string error;
  {
    AuthCache first_run;
    ASSERT_TRUE(first_run.Load(path, error)) << error;
    AuthNegotiator negotiator(AuthPolicy::VendorHttp(), DeviceCredentials{"u", "s3cr3t-pw"}, first_run);
    int asked = 0;
    EXPECT_EQ(negotiator.Run(AuthPeer{kCamera, mac, true}, "GET", "/",
                             [&](const std::string&, AuthNegotiator::Reply& reply) {
                               reply.status = asked++ == 0 ? 401 : 200;
                               reply.header = kBasicOnly;
                               reply.secure = true;
                               return true;
                             }),
              AuthNegotiator::Outcome::kAnswered);
    ASSERT_TRUE(first_run.Save(error)) << error;
  }
  std::string text;
  ASSERT_TRUE(ReadSmallFile(path, 4096, text, error));
  EXPECT_NE(text.find("02:00:00:00:00:0A basic-https\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos);

  AuthCache next_run;
  ASSERT_TRUE(next_run.Load(path, error));
  AuthNegotiator negotiator(AuthPolicy::VendorHttp(), DeviceCredentials{"u", "p"}, next_run);
  std::vector<std::string> sent;
  EXPECT_EQ(negotiator.Run(AuthPeer{"10.9.9.9:443", mac, true}, "GET", "/", Answer(kOk, &sent)),
            AuthNegotiator::Outcome::kAnswered);
  EXPECT_EQ(sent, std::vector<std::string>{"Basic"});
  sent.clear();
  EXPECT_EQ(negotiator.Run(AuthPeer{"10.9.9.9:80", mac, false}, "GET", "/", Answer(kBasicOnly, &sent)),
            AuthNegotiator::Outcome::kBasicRefused);
  EXPECT_EQ(sent, std::vector<std::string>{""});
  std::filesystem::remove_all(dir);
}

TEST(AuthNegotiator, StateFileLinesThatDoNotParseAreSkipped) {
  const auto entries = AuthCache::ParseStateText(
      "# comment\n02:00:00:00:00:01 digest\n02:00:00:00:00:02 basic-https\r\n02:00:00:00:00:03 kerberos\n"
      "not-a-mac digest\n02:00:00:00:00:4 digest\n02:00:00:00:00:05\n\n02:00:00:00:00:06 basic");
  const std::map<std::string, AuthCache::MacScheme> want{
      {"02:00:00:00:00:01", AuthCache::MacScheme::kDigest},
      {"02:00:00:00:00:02", AuthCache::MacScheme::kBasicOverHttps},
      {"02:00:00:00:00:06", AuthCache::MacScheme::kBasic},
  };
  EXPECT_EQ(entries, want);
  EXPECT_EQ(AuthCache::ParseStateText(AuthCache::FormatStateText(want)), want);
}

// A Digest camera whose answer cannot be made (a control character in the user name): the
// request goes without HTTP authentication, as to an unknown device, never with Basic.
TEST(AuthNegotiator, NeverFallsBackToBasicForADigestCamera) {
  for (const bool onvif : {false, true}) {
    SCOPED_TRACE(onvif ? "onvif" : "vendor");
    AuthCache memory;
    AuthChallenge n0;
    n0.scheme = AuthScheme::kDigest;
    n0.realm = "c";
    n0.nonce = "n0";
    memory.RememberDigest(kCamera, n0);
    AuthNegotiator negotiator(onvif ? AuthPolicy::OnvifTransport() : AuthPolicy::VendorHttp(),
                              DeviceCredentials{"u\r\nX: y", "p"}, memory);
    std::vector<std::string> sent;
    const auto outcome =
        negotiator.Run(kCamera, "POST", "/", [&](const std::string& authorization, AuthNegotiator::Reply& reply) {
          sent.push_back(authorization);
          reply.status = 200;
          return true;
        });
    EXPECT_EQ(outcome, AuthNegotiator::Outcome::kAnswered);
    EXPECT_EQ(sent, std::vector<std::string>{""});
  }
}

// The request heads of both dialects as they reach the peer, byte for byte but for the
// Digest answer's client nonce and response (random).
TEST(AuthNegotiator, RequestHeadsOfBothDialectsExactly) {
  const std::string challenge =
      "HTTP/1.1 401 X\r\nWWW-Authenticate: Digest realm=\"c\", qop=\"auth\", algorithm=SHA-256, nonce=\"n1\", "
      "opaque=\"o\"\r\nContent-Length: 0\r\n\r\n";
  for (const HttpDialect dialect : {HttpDialect::kVendor, HttpDialect::kSoap}) {
    const bool soap = dialect == HttpDialect::kSoap;
    SCOPED_TRACE(soap ? "soap" : "vendor");
    size_t served = 0;
    test::HttpTestServer server(
        [&](const test::Request&) { return served++ == 0 ? test::Plain(challenge) : test::Ok("<ok/>"); });
    ASSERT_TRUE(server.ok());
    const std::string authority = "127.0.0.1:" + std::to_string(server.port());
    UrlParts parts;
    ASSERT_TRUE(CHttpClient::SplitUrl("http://" + authority + "/onvif/device_service", parts));
    const std::string body = "<Envelope/>";
    HttpRequest request;
    request.method = "POST";
    request.content_type = "application/soap+xml; charset=utf-8";
    request.body = reinterpret_cast<const uint8_t*>(body.data());
    request.body_length = static_cast<int64_t>(body.size());
    request.dialect = dialect;
    CHttpClient client;
    client.SetCredentials({"u", "p"});
    const AuthPolicy policy = soap ? AuthPolicy::OnvifTransport() : AuthPolicy{false, false};
    ASSERT_EQ(client.PerformRequest(parts, request, policy, 1000, 1000, -1), AuthNegotiator::Outcome::kAnswered);
    EXPECT_EQ(client.GetBodyText(), "<ok/>");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string digest =
        "Digest username=\"u\", realm=\"c\", uri=\"/onvif/device_service\", algorithm=SHA-256, nonce=\"n1\", "
        "nc=00000001, cnonce=\"C\", qop=auth, response=\"R\", opaque=\"o\"";
    const auto head = [&](const std::string& authorization) {
      if (soap)
        return "POST /onvif/device_service HTTP/1.1\r\nHost: " + authority +
               "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: 11\r\n"
               "Connection: close\r\n" +
               (authorization.empty() ? "" : "Authorization: " + authorization + "\r\n") + "\r\n";
      return "POST /onvif/device_service HTTP/1.1\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate\r\n"
             "User-Agent: Orvandel\r\nHost: " +
             authority + "\r\nConnection: Keep-Alive\r\n" +
             (authorization.empty() ? "" : "Authorization: " + authorization + "\r\n") +
             "Content-Type: application/soap+xml; charset=utf-8\r\nContent-Length: 11\r\n"
             "Cache-Control: no-cache\r\n\r\n";
    };
    const std::regex random("(cnonce=\")[0-9a-f]{32}(\".*response=\")[0-9a-f]{64}\"");
    EXPECT_EQ(requests[0].head, head(""));
    EXPECT_EQ(std::regex_replace(requests[1].head, random, "$1C$2R\""), head(digest));
    for (const test::Request& r : requests) EXPECT_EQ(r.body, body);
  }
}

}  // namespace
}  // namespace orv
