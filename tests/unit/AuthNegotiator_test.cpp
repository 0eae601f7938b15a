#include "net/auth/AuthNegotiator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "HttpTestServer.h"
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
// repeats), what the memory knew of the camera before, what each request carried, and the
// outcome. The rows where the two policies part are the differences they exist for.
TEST(AuthNegotiator, EachPolicyAnswersEachKindOfCamera) {
  enum class Known { kNothing, kBasic, kDigestN0 };
  struct Case {
    const char* name;
    AuthPolicy policy;
    Known known;
    std::vector<std::string> answers;
    std::vector<std::string> sent;
    AuthNegotiator::Outcome outcome;
  };
  const AuthPolicy vendor = AuthPolicy::VendorHttp();
  const AuthPolicy onvif = AuthPolicy::OnvifTransport();
  using O = AuthNegotiator::Outcome;
  const Case cases[] = {
      {"vendor: basic on the first request", vendor, Known::kNothing, {kOk}, {"Basic"}, O::kAnswered},
      {"onvif: nothing on the first request", onvif, Known::kNothing, {kOk}, {""}, O::kAnswered},
      {"onvif: basic known, basic sent", onvif, Known::kBasic, {kOk}, {"Basic"}, O::kAnswered},
      {"vendor: digest answered",
       vendor,
       Known::kNothing,
       {DigestChallenge("n1"), kOk},
       {"Basic", "Digest n1"},
       O::kAnswered},
      {"onvif: digest answered", onvif, Known::kNothing, {DigestChallenge("n1"), kOk}, {"", "Digest n1"}, O::kAnswered},
      {"vendor: only basic offered means a wrong password",
       vendor,
       Known::kNothing,
       {kBasicOnly},
       {"Basic"},
       O::kRefused},
      {"onvif: only basic offered is given basic once",
       onvif,
       Known::kNothing,
       {kBasicOnly},
       {"", "Basic"},
       O::kRefused},
      {"onvif: basic, then digest offered",
       onvif,
       Known::kNothing,
       {kBasicOnly, DigestChallenge("n1"), kOk},
       {"", "Basic", "Digest n1"},
       O::kAnswered},
      {"fresh digest refused",
       vendor,
       Known::kNothing,
       {DigestChallenge("n1"), DigestChallenge("n2")},
       {"Basic", "Digest n1"},
       O::kRefused},
      {"stale nonce renewed once",
       vendor,
       Known::kNothing,
       {DigestChallenge("n1"), DigestChallenge("n2", ", stale=true"), kOk},
       {"Basic", "Digest n1", "Digest n2"},
       O::kAnswered},
      {"stale forever",
       onvif,
       Known::kNothing,
       {DigestChallenge("n1"), DigestChallenge("n2", ", stale=true")},
       {"", "Digest n1", "Digest n2"},
       O::kRefused},
      {"remembered digest sent directly", vendor, Known::kDigestN0, {kOk}, {"Digest n0"}, O::kAnswered},
      {"remembered nonce expired",
       onvif,
       Known::kDigestN0,
       {DigestChallenge("n1"), kOk},
       {"Digest n0", "Digest n1"},
       O::kAnswered},
      {"vendor: remembered nonce offered again means a wrong password",
       vendor,
       Known::kDigestN0,
       {DigestChallenge("n0")},
       {"Digest n0"},
       O::kRefused},
      {"onvif: remembered nonce offered again is answered once more",
       onvif,
       Known::kDigestN0,
       {DigestChallenge("n0")},
       {"Digest n0", "Digest n0"},
       O::kRefused},
      {"digest camera answering only basic", vendor, Known::kDigestN0, {kBasicOnly}, {"Digest n0"}, O::kRefused},
      {"another status is the answer", vendor, Known::kNothing, {"HTTP/1.1 404 X\r\n\r\n"}, {"Basic"}, O::kAnswered},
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
    AuthNegotiator negotiator(c.policy, DeviceCredentials{"u", "p"}, memory);
    std::vector<std::string> sent;
    const AuthNegotiator::Outcome outcome =
        negotiator.Run(kCamera, "GET", "/x", [&](const std::string& authorization, AuthNegotiator::Reply& reply) {
          const std::string& answer = c.answers[std::min(sent.size(), c.answers.size() - 1)];
          sent.push_back(Summary(authorization));
          reply.status = std::stoll(answer.substr(9, 3));
          reply.header = answer;
          return true;
        });
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_LE(sent.size(), static_cast<size_t>(AuthNegotiator::kMaxRequests));
  }
}

TEST(AuthNegotiator, RemembersWhatTheCameraTook) {
  AuthCache memory;
  AuthNegotiator negotiator(AuthPolicy::VendorHttp(), DeviceCredentials{"u", "p"}, memory);
  const auto answer = [](std::string text) {
    return [text](const std::string&, AuthNegotiator::Reply& reply) {
      reply.status = std::stoll(text.substr(9, 3));
      reply.header = text;
      return true;
    };
  };
  EXPECT_EQ(negotiator.Run(kCamera, "GET", "/", answer(kOk)), AuthNegotiator::Outcome::kAnswered);
  EXPECT_EQ(memory.Known(kCamera), AuthScheme::kBasic);
  // A refusal that asks for Digest turns the camera into a Digest camera for good.
  EXPECT_EQ(negotiator.Run(kCamera, "GET", "/", answer(DigestChallenge("n1"))), AuthNegotiator::Outcome::kRefused);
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

// A Digest camera whose answer cannot be made (a control character in the user name):
// the vendor policy sends nothing rather than Basic in the clear; the ONVIF policy sends
// the request without HTTP authentication, as to an unknown device.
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
    EXPECT_EQ(outcome, onvif ? AuthNegotiator::Outcome::kAnswered : AuthNegotiator::Outcome::kRefused);
    EXPECT_EQ(sent, onvif ? std::vector<std::string>{""} : std::vector<std::string>{});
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
    const AuthPolicy policy = soap ? AuthPolicy::OnvifTransport() : AuthPolicy{true, false, false};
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
             authority + "\r\nConnection: Keep-Alive\r\nAuthorization: " + authorization +
             "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: 11\r\n"
             "Cache-Control: no-cache\r\n\r\n";
    };
    const std::regex random("(cnonce=\")[0-9a-f]{32}(\".*response=\")[0-9a-f]{64}\"");
    EXPECT_EQ(requests[0].head, head(soap ? "" : "Basic dTpw"));
    EXPECT_EQ(std::regex_replace(requests[1].head, random, "$1C$2R\""), head(digest));
    for (const test::Request& r : requests) EXPECT_EQ(r.body, body);
  }
}

}  // namespace
}  // namespace orv
