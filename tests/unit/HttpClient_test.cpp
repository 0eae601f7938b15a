#include "net/HttpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "HttpTestServer.h"
#include "model/DeviceCredentials.h"
#include "net/auth/HttpAuth.h"

namespace orv {
namespace {

using test::Answer;
using test::HttpTestServer;
using test::Segment;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

struct UrlCase {
  const char* url;
  const char* scheme;
  const char* authority;
  const char* host;
  int port;
  const char* path;
};

class SplitUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(SplitUrlTest, Splits) {
  const UrlCase& c = GetParam();
  UrlParts p;
  ASSERT_TRUE(CHttpClient::SplitUrl(c.url, p));
  EXPECT_EQ(p.scheme, c.scheme);
  EXPECT_EQ(p.authority, c.authority);
  EXPECT_EQ(p.host, c.host);
  EXPECT_EQ(p.port, c.port);
  EXPECT_EQ(p.path, c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, SplitUrlTest,
    ::testing::Values(
        UrlCase{"http://10.0.0.5/PSIA/System/reboot", "http", "10.0.0.5", "10.0.0.5", 80, "/PSIA/System/reboot"},
        UrlCase{"http://10.0.0.5:8080/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets", "http", "10.0.0.5:8080",
                "10.0.0.5", 8080, "/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets"},
        UrlCase{"https://10.0.0.5/x", "https", "10.0.0.5", "10.0.0.5", 443, "/x"},
        UrlCase{"HTTPS://10.0.0.5/x", "HTTPS", "10.0.0.5", "10.0.0.5", 80, "/x"},
        UrlCase{"10.0.0.5:8080/x", "http", "10.0.0.5:8080", "10.0.0.5", 8080, "/x"},
        UrlCase{"http://10.0.0.5", "http", "10.0.0.5", "10.0.0.5", 80, ""},
        UrlCase{"http://10.0.0.5:abc/x", "http", "10.0.0.5:abc", "10.0.0.5", 0, "/x"}));

TEST(SplitUrl, RefusesUrlsLongerThan1023Characters) {
  UrlParts p;
  EXPECT_TRUE(CHttpClient::SplitUrl("http://h/" + std::string(1014, 'a'), p));
  EXPECT_FALSE(CHttpClient::SplitUrl("http://h/" + std::string(1015, 'a'), p));
}

TEST(EncodeBase64, Table) {
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {":", "Og=="},
                                                       {"ab", "YWI="},
                                                       {"abc", "YWJj"},
                                                       {"camadm:orv4pw", "Y2FtYWRtOm9ydjRwdw=="},
                                                       {std::string("\xff\x00\xfe", 3), "/wD+"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(CHttpClient::EncodeBase64(in), out) << in;
}

TEST(DeviceCredentials, DefaultsAreSixCharactersAndSettable) {
  const DeviceCredentials d = DefaultDeviceCredentials();
  EXPECT_EQ(d.user.size(), 6u);
  EXPECT_EQ(d.password.size(), 6u);
  SessionCredentials credentials(d);
  credentials.SetDefault({"u1", "p1"});
  EXPECT_EQ(credentials.Default().user, "u1");
  EXPECT_EQ(credentials.Default().password, "p1");
}

// The request as it reaches the peer, byte for byte.
// A server that asks for Basic (and nothing else) until a request carries it.
test::Answer AskForBasic(const test::Request& request, const std::string& answer) {
  if (request.head.find("\r\nAuthorization: ") != std::string::npos) return test::Ok(answer);
  return test::Plain("HTTP/1.1 401 X\r\nWWW-Authenticate: Basic realm=\"c\"\r\nContent-Length: 0\r\n\r\n");
}

TEST(HttpExchange, GetRequestTextExactly) {
  // The first request carries no Authorization; once the camera asks, a client given no
  // credentials (and the user's word for Basic) sends an empty account.
  HttpTestServer server([](const test::Request& r) { return AskForBasic(r, "OK"); });
  ASSERT_TRUE(server.ok());
  CHttpClient client;
  client.SetCredentials({"", "", true});
  const std::string authority = "127.0.0.1:" + std::to_string(server.port());
  ASSERT_TRUE(client.Perform("http://" + authority + "/a?b=c&d", REQUEST_GET, 1000, 1000, 0));
  ASSERT_EQ(server.requests().size(), 2u);
  const std::string head =
      "GET /a?b=c&d HTTP/1.1\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate\r\n"
      "User-Agent: Orvandel\r\nHost: " +
      authority + "\r\nConnection: Keep-Alive\r\n";
  EXPECT_EQ(server.requests()[0].head, head + "Cache-Control: no-cache\r\n\r\n");
  EXPECT_EQ(server.requests()[1].head, head + "Authorization: Basic Og==\r\nCache-Control: no-cache\r\n\r\n");
  EXPECT_EQ(server.requests()[1].body, "");
}

TEST(HttpExchange, PutRequestWithAndWithoutBody) {
  HttpTestServer server([](const test::Request& r) { return AskForBasic(r, "<statusCode>1</statusCode>"); });
  ASSERT_TRUE(server.ok());
  const std::string authority = "127.0.0.1:" + std::to_string(server.port());
  std::string image(100000, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);

  AuthCache cache;  // what the two requests of one session share
  CHttpClient with_body;
  with_body.SetCredentials({"camadm", "orv4pw", true});
  with_body.SetAuthCache(&cache);
  with_body.SetBody(reinterpret_cast<const uint8_t*>(image.data()), static_cast<int32_t>(image.size()));
  ASSERT_TRUE(with_body.Perform("http://" + authority + "/PSIA/System/updateFirmware", REQUEST_PUT, 0, 1000, 3));
  CHttpClient without_body;
  without_body.SetCredentials({"camadm", "orv4pw", true});
  without_body.SetAuthCache(&cache);
  ASSERT_TRUE(without_body.Perform("http://" + authority + "/PSIA/System/reboot", REQUEST_PUT, 0, 1000, 3));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::string common =
      "Accept: */*\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: Orvandel\r\nHost: " + authority +
      "\r\nConnection: Keep-Alive\r\n";
  const std::string basic = "Authorization: Basic Y2FtYWRtOm9ydjRwdw==\r\n";
  // The camera's scheme is learnt with a GET of the path before the body goes, once; the
  // camera known to take Basic then gets it at once.
  EXPECT_EQ(requests[0].head,
            "GET /PSIA/System/updateFirmware HTTP/1.1\r\n" + common + "Cache-Control: no-cache\r\n\r\n");
  EXPECT_EQ(requests[1].head,
            "GET /PSIA/System/updateFirmware HTTP/1.1\r\n" + common + basic + "Cache-Control: no-cache\r\n\r\n");
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[2].head, "PUT /PSIA/System/updateFirmware HTTP/1.1\r\n" + common + basic +
                                  "Content-Length: 100000\r\nCache-Control: no-cache\r\n\r\n");
  EXPECT_EQ(requests[2].body, image);
  EXPECT_EQ(requests[3].head,
            "PUT /PSIA/System/reboot HTTP/1.1\r\n" + common + basic + "Cache-Control: no-cache\r\n\r\n");
}

TEST(HttpExchange, UnknownRequestKindSendsNothingAndFails) {
  HttpTestServer server([](const test::Request&) { return test::Ok("OK"); });
  ASSERT_TRUE(server.ok());
  CHttpClient client;
  EXPECT_FALSE(client.Perform("http://127.0.0.1:" + std::to_string(server.port()) + "/", 3, 1000, 1000, 0));
  EXPECT_FALSE(client.IsOpen());
  EXPECT_TRUE(server.requests().empty());
}

struct ResponseCase {
  const char* name;
  std::vector<Segment> segments;
  bool close;
  int receive_limit_ms;
  bool performed;
  const char* status;
  std::string body;
};

void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }

class ResponseTest : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseTest, Reads) {
  const ResponseCase& c = GetParam();
  HttpTestServer server([&](const test::Request&) { return Answer{c.segments, c.close}; });
  ASSERT_TRUE(server.ok());
  CHttpClient client;
  const auto start = Clock::now();
  EXPECT_EQ(client.Perform("http://127.0.0.1:" + std::to_string(server.port()) + "/x", REQUEST_GET, 1000,
                           c.receive_limit_ms, 0),
            c.performed);
  EXPECT_EQ(client.GetStatusText(), c.status);
  EXPECT_EQ(client.GetBodyText(), c.body);
  EXPECT_FALSE(client.IsOpen());
  // A held-open connection may cost one receive limit, never more.
  EXPECT_LT(MsSince(start), c.receive_limit_ms + 1500);
}

const std::string kBig(100000, 'b');
const std::string kHead200 = "HTTP/1.1 200 OK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseTest,
    ::testing::Values(
        ResponseCase{"OneSegment", {{kHead200 + "Content-Length: 2\r\n\r\nOK"}}, true, 1000, true, "200", "OK"},
        ResponseCase{"Status401",
                     {{"HTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\n\r\nno"}},
                     true,
                     1000,
                     false,
                     "401",
                     "no"},
        ResponseCase{
            "NoLengthTwoLinesWaiting", {{kHead200 + "\r\na=1\r\nb=2\r\n"}}, false, 5000, true, "200", "a=1\r\nb=2\r\n"},
        ResponseCase{"NoLengthBodyLate", {{kHead200 + "\r\n"}, {"a=1\r\n", 150}}, false, 5000, true, "200", "a=1\r\n"},
        ResponseCase{"NoLengthUntilClose", {{kHead200 + "\r\nabc"}, {"def", 100}}, true, 5000, true, "200", "abcdef"},
        ResponseCase{"NoLengthUntilLimit", {{kHead200 + "\r\nabc"}}, false, 300, true, "200", "abc"},
        ResponseCase{
            "LengthInLowerCase", {{kHead200 + "content-length: 2\r\n\r\nOKXX"}}, false, 1000, true, "200", "OK"},
        ResponseCase{"LengthWithoutSpaceIgnored",
                     {{kHead200 + "Content-Length:2\r\n\r\nOKXX"}},
                     true,
                     1000,
                     true,
                     "200",
                     "OKXX"},
        ResponseCase{"LengthBodyInLaterSegments",
                     {{kHead200 + "Content-Length: 6\r\n\r\n"}, {"OK", 150}, {"done", 150}},
                     false,
                     1000,
                     true,
                     "200",
                     "OKdone"},
        ResponseCase{"HeaderInTwoSegments",
                     {{"HTTP/1.1 200 OK\r\nContent-Le"}, {"ngth: 2\r\n\r\nOK", 100}},
                     false,
                     1000,
                     true,
                     "200",
                     "OK"},
        ResponseCase{"BodyLongerThan32767",
                     {{kHead200 + "Content-Length: 100000\r\n\r\n" + kBig}},
                     true,
                     1000,
                     true,
                     "200",
                     kBig},
        ResponseCase{"CutShortByPeer", {{kHead200 + "Content-Length: 10\r\n\r\nOK"}}, true, 1000, false, "200", ""},
        ResponseCase{"CutShortByLimit", {{kHead200 + "Content-Length: 10\r\n\r\nOK"}}, false, 300, false, "200", ""},
        ResponseCase{"OverTheCap", {{kHead200 + "Content-Length: 16777217\r\n\r\nOK"}}, true, 1000, false, "200", ""},
        ResponseCase{"Chunked",
                     {{kHead200 + "Transfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n"},
                      {"5;x=y\r\npedia\r\n", 100},
                      {"0\r\n\r\n", 100}},
                     false,
                     1000,
                     true,
                     "200",
                     "Wikipedia"},
        ResponseCase{"ChunkedCutShort",
                     {{kHead200 + "Transfer-Encoding: chunked\r\n\r\n9\r\nWiki"}},
                     true,
                     1000,
                     false,
                     "200",
                     ""},
        ResponseCase{"ChunkedBadSize",
                     {{kHead200 + "Transfer-Encoding: chunked\r\n\r\nzz\r\nWiki"}},
                     true,
                     1000,
                     false,
                     "200",
                     ""},
        ResponseCase{"ZeroLengthHeldOpen", {{kHead200 + "Content-Length: 0\r\n\r\n"}}, false, 5000, true, "200", ""},
        ResponseCase{"BodyTextEndsAtZeroByte",
                     {{kHead200 + "Content-Length: 5\r\n\r\nab" + std::string(1, '\0') + "cd"}},
                     true,
                     1000,
                     true,
                     "200",
                     "ab"},
        ResponseCase{"HeaderBlockTooLong",
                     {{kHead200 + "X: " + std::string(1100, 'x') + "\r\n\r\n"}},
                     true,
                     1000,
                     false,
                     "",
                     ""},
        ResponseCase{"PeerClosesInHeader", {{"HTTP/1.1 200 OK\r\nConte"}}, true, 1000, false, "", ""},
        ResponseCase{"Silence", {}, false, 300, false, "", ""}),
    [](const ::testing::TestParamInfo<ResponseCase>& p) { return std::string(p.param.name); });

TEST(HttpConnect, RefusedFailsAtOnce) {
  // A port nobody listens on: find one by binding and closing.
  uint16_t port;
  {
    HttpTestServer probe([](const test::Request&) { return test::Ok(""); });
    port = probe.port();
  }
  for (int limit : {1000, 0}) {
    CHttpClient client;
    const auto start = Clock::now();
    EXPECT_FALSE(client.Connect("127.0.0.1", port, limit));
    EXPECT_LT(MsSince(start), 200) << limit;
    EXPECT_EQ(client.LastError(), ECONNREFUSED);
    EXPECT_FALSE(client.IsOpen());
  }
}

// Only a dotted IPv4 address is connected to: a name (or a URL's leftovers) is never
// looked up, even where it would lead to a listener.
TEST(HttpConnect, NamesAreNeverResolved) {
  HttpTestServer server([](const test::Request&) { return test::Ok(""); });
  CHttpClient client;
  for (const char* host : {"localhost", "127.0.0.1#@10.0.0.1", "127.1", "0x7f.0.0.1", ""})
    EXPECT_FALSE(client.Connect(host, server.port(), 500)) << host;
  EXPECT_TRUE(client.Connect("127.0.0.1", server.port(), 500));
}

// A listener that never accepts, with its queue full once one client is connected: the
// kernel drops further SYNs, so the next connection gets no answer at all.
struct FullListener {
  int fd = -1;
  int port = 0;
  CHttpClient occupant;
  FullListener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 0) != 0) return;
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~FullListener() { ::close(fd); }
};

TEST(HttpConnect, SilentHostFailsWithinTheLimit) {
  FullListener full;
  ASSERT_NE(full.port, 0);
  CHttpClient& first = full.occupant;
  CHttpClient second;
  const int port = full.port;
  ASSERT_TRUE(first.Connect("127.0.0.1", port, 1000));
  EXPECT_EQ(ntohl(first.LocalEndpoint().sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_NE(first.LocalEndpoint().sin_port, 0);
  const auto start = Clock::now();
  EXPECT_FALSE(second.Connect("127.0.0.1", port, 500));
  const auto elapsed = MsSince(start);
  EXPECT_GE(elapsed, 450);
  EXPECT_LT(elapsed, 1500);
  EXPECT_EQ(second.LastError(), ETIMEDOUT);
  EXPECT_EQ(second.LocalEndpoint().sin_port, 0);
}

// Closing the window must not wait out a silent camera: a cancel ends every wait of the
// exchange, the connection (made without a limit) as well as the answer (30 s limit).
TEST(HttpExchange, CancelEndsTheWaitsAtOnce) {
  HttpTestServer silent_server([](const test::Request&) {
    Answer a;
    a.silent = true;
    return a;
  });
  ASSERT_TRUE(silent_server.ok());
  FullListener full;
  ASSERT_NE(full.port, 0);
  ASSERT_TRUE(full.occupant.Connect("127.0.0.1", full.port, 1000));
  const int full_port = full.port;

  for (int port : {static_cast<int>(silent_server.port()), full_port}) {
    std::atomic<bool> cancel{false};
    CHttpClient client;
    client.SetCancelFlag(&cancel);
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      cancel = true;
    });
    const auto start = Clock::now();
    EXPECT_FALSE(
        client.Perform("http://127.0.0.1:" + std::to_string(port) + "/PSIA/System/reboot", REQUEST_PUT, 0, 30000, 3));
    const auto elapsed = MsSince(start);
    canceller.join();
    EXPECT_GE(elapsed, 150) << port;
    EXPECT_LT(elapsed, 2000) << port;
    EXPECT_EQ(client.LastError(), ECANCELED) << port;
  }
}

// The kernel does not run out of buffers on demand: the connect call is replaced.
TEST(HttpConnect, RepeatsOnlyOnNoBufferSpace) {
  HttpTestServer server([](const test::Request&) { return test::Ok("OK"); });
  ASSERT_TRUE(server.ok());
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  struct Case {
    int error;
    int failures;  // before the real connect is let through
    bool performed;
    int attempts;
  };
  for (const Case c : {Case{ENOBUFS, 1000, false, 5}, Case{ENOBUFS, 2, true, 3}, Case{ECONNREFUSED, 1000, false, 1}}) {
    CHttpClient client;
    int attempts = 0;
    client.SetConnectFunction([&](int fd, const sockaddr* address, socklen_t length) {
      if (++attempts > c.failures) return ::connect(fd, address, length);
      errno = c.error;
      return -1;
    });
    const auto start = Clock::now();
    EXPECT_EQ(client.Perform(url, REQUEST_GET, 1000, 1000, 3), c.performed);
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_GE(MsSince(start), (c.attempts - 1) * CHttpClient::kRepeatDelayMs - 20);
    if (!c.performed) {
      EXPECT_EQ(client.LastError(), c.error);
    }
  }
}

// A camera that trickles its answer cannot stretch the exchange: one deadline holds from
// the connection to the last byte, for the header block as for the body.
TEST(HttpExchange, OneDeadlineForTheWholeExchange) {
  const std::string head = kHead200 + "Content-Length: 30\r\n\r\n";
  const std::string response = head + std::string(30, 'x');
  for (const size_t at_once : {size_t{0}, head.size()}) {
    std::vector<Segment> segments;
    if (at_once) segments.push_back({response.substr(0, at_once)});
    // One byte every 20 ms: the whole answer would take 1.4 s (header and body) or 0.6 s.
    for (size_t i = at_once; i < response.size(); ++i) segments.push_back({response.substr(i, 1), 20});
    HttpTestServer server([&](const test::Request&) { return Answer{segments, true}; });
    ASSERT_TRUE(server.ok());
    CHttpClient client;
    const auto start = Clock::now();
    EXPECT_FALSE(client.Perform("http://127.0.0.1:" + std::to_string(server.port()) + "/x", REQUEST_GET, 1000, 400, 0))
        << at_once;
    const auto elapsed = MsSince(start);
    EXPECT_GE(elapsed, 380) << at_once;
    EXPECT_LT(elapsed, 550) << at_once;
    EXPECT_EQ(client.LastError(), ETIMEDOUT) << at_once;
    EXPECT_EQ(client.GetBodyText(), "");
  }
}

// Each kind of exchange takes a body no larger than its cap, whichever way it is framed.
TEST(HttpExchange, BodyCapHoldsForEveryFraming) {
  struct Case {
    const char* name;
    std::string response;
    bool close;
    bool performed;
  };
  const std::string k1000(1000, 'k');
  const Case cases[] = {
      {"LengthAtTheCap", kHead200 + "Content-Length: 1000\r\n\r\n" + k1000, true, true},
      {"LengthOverTheCap", kHead200 + "Content-Length: 1001\r\n\r\n" + k1000 + "k", true, false},
      {"ChunksOverTheCap",
       kHead200 + "Transfer-Encoding: chunked\r\n\r\n258\r\n" + std::string(600, 'c') + "\r\n258\r\n" +
           std::string(600, 'c') + "\r\n0\r\n\r\n",
       true, false},
      {"EndlessWithoutLength", kHead200 + "\r\n" + std::string(200000, 'e'), false, false},
  };
  for (const Case& c : cases) {
    HttpTestServer server([&](const test::Request&) { return Answer{{Segment{c.response}}, c.close}; });
    ASSERT_TRUE(server.ok());
    CHttpClient client;
    client.SetBodyCap(1000);
    const auto start = Clock::now();
    EXPECT_EQ(client.Perform("http://127.0.0.1:" + std::to_string(server.port()) + "/x", REQUEST_GET, 1000, 5000, 0),
              c.performed)
        << c.name;
    EXPECT_LT(MsSince(start), 1000) << c.name;  // refused as soon as the cap is passed
    if (c.performed)
      EXPECT_EQ(client.GetBodyText(), k1000) << c.name;
    else
      EXPECT_EQ(client.LastError(), EFBIG) << c.name;
  }
}

// A camera that never reads: the upload's sends stall, and the exchange fails after the
// send stall limit, long before the firmware answer's own limit.
TEST(HttpExchange, PeerThatNeverReadsFailsTheUpload) {
  // The connection completes in the listener's queue and is never accepted, so nothing of
  // it is ever read; a small receive buffer makes the stall come soon.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string image(16 * 1024 * 1024, 'F');
  // Known to take Basic: the upload goes out at once, without a GET to learn the scheme.
  AuthCache cache;
  cache.RememberBasic("127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  CHttpClient client;
  client.SetCredentials({"", "", true});
  client.SetAuthCache(&cache);
  client.SetSendStallLimit(300);
  client.SetBody(reinterpret_cast<const uint8_t*>(image.data()), static_cast<int32_t>(image.size()));
  const auto start = Clock::now();
  EXPECT_FALSE(client.Perform("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/PSIA/System/updateFirmware",
                              REQUEST_PUT, 0, 900000, 0));
  EXPECT_LT(MsSince(start), 10000);
  EXPECT_EQ(client.LastError(), ETIMEDOUT);
  EXPECT_FALSE(client.IsOpen());
  ::close(fd);
}

// The upload goes at the cameras' rate and no slower: N pieces take N intervals, give or
// take a loaded machine's scheduling; no piece starts ahead of its slot; the bytes arrive
// as they were.
TEST(HttpExchange, UploadIsPacedAtThePieceRate) {
  HttpTestServer server([](const test::Request&) { return test::Ok("<statusCode>1</statusCode>"); });
  ASSERT_TRUE(server.ok());
  const std::string authority = "127.0.0.1:" + std::to_string(server.port());
  constexpr size_t kPieces = 600;
  std::string image((kPieces - 1) * CHttpClient::kPutPiece + 1000, '\0');  // the last piece is short
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 2654435761u >> 24);
  AuthCache cache;
  cache.RememberBasic(authority);  // the body goes at once, without a GET to learn the scheme
  CHttpClient client;
  client.SetCredentials({"", "", true});
  client.SetAuthCache(&cache);
  client.SetBody(reinterpret_cast<const uint8_t*>(image.data()), static_cast<int32_t>(image.size()));
  std::vector<Clock::time_point> sent;  // when each piece had gone
  std::vector<size_t> counts;
  client.SetProgressFunction([&](size_t done, size_t total) {
    sent.push_back(Clock::now());
    counts.push_back(done);
    EXPECT_EQ(total, image.size());
  });
  const auto start = Clock::now();
  ASSERT_TRUE(client.Perform("http://" + authority + "/PSIA/System/updateFirmware", REQUEST_PUT, 0, 30000, 0));
  const auto elapsed = MsSince(start);

  const long long interval = CHttpClient::kPutPieceInterval.count();
  EXPECT_GE(elapsed, static_cast<long long>(kPieces) * interval);
  EXPECT_LT(elapsed, static_cast<long long>(kPieces) * interval * 3 / 2 + 200);
  ASSERT_EQ(sent.size(), kPieces);
  for (size_t k = 0; k < kPieces; ++k) {
    EXPECT_EQ(counts[k], std::min((k + 1) * CHttpClient::kPutPiece, image.size())) << k;
    // Piece k starts no sooner than k intervals after the first one did.
    const auto ahead = std::chrono::duration_cast<std::chrono::microseconds>(sent[k] - sent[0]).count();
    EXPECT_GE(ahead, (static_cast<long long>(k) - 1) * interval * 1000) << k;
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, image);
}

TEST(HttpExchange, SendAllWithoutSocketFails) {
  CHttpClient client;
  EXPECT_EQ(client.SendAll("x", 1), -1);
  EXPECT_EQ(client.ReadResponse(10), -1);
}

}  // namespace
}  // namespace orv
