// The simulator's web servers, driven over real TCP in a lab network: resources, credentials,
// address changes and every fault mode, as the HTTP engineer's tests rely on them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "NetLab.h"

namespace orv::lab {
namespace {

using Clock = std::chrono::steady_clock;

struct Exchange {
  bool connected = false;
  int connect_errno = 0;
  std::string first_read;  // what the first read returned
  std::string all;         // everything until the server closed or the deadline
  bool closed = false;     // the server closed its side
  long first_byte_ms = -1;
};

// One request on a fresh connection; reads until the server closes or `wait_ms` pass.
Exchange Request(const std::string& address, int port, const std::string& request, int wait_ms = 3000) {
  Exchange x;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  const auto start = Clock::now();
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    x.connect_errno = errno;
    ::close(fd);
    return x;
  }
  x.connected = true;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  const auto deadline = start + std::chrono::milliseconds(wait_ms);
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (::poll(&p, 1, static_cast<int>(std::max<long>(left, 1))) <= 0) continue;
    char buf[65536];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      x.closed = n == 0;
      break;
    }
    if (x.first_byte_ms < 0) {
      x.first_byte_ms =
          static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
      x.first_read.assign(buf, static_cast<size_t>(n));
    }
    x.all.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return x;
}

// "admin:admin" and "admin:wrong" in Base64.
const std::string kGoodAuth = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";
const std::string kBadAuth = "Authorization: Basic YWRtaW46d3Jvbmc=\r\n";

std::string Get(const std::string& path, const std::string& auth = kGoodAuth) {
  return "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n";
}

constexpr const char* kDeviceInfo = "/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets";

class CamsimWeb : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    net_ = lab_.AddNetwork(SubnetAddress(7, 1), SubnetAddress(7, 2), 24, &error);
    ASSERT_NE(net_, nullptr) << error;
    // One camera per fault mode, 10.61.7.(10 + i); a refusing camera shares port 80.
    const char* modes[] = {"",
                           "status=500",
                           "http=fail",
                           "http=nolength",
                           "http=chunked",
                           "http=cut",
                           "http=split http_delay=300",
                           "http=slow http_delay=400",
                           "http=silent",
                           "http=refuse"};
    std::vector<std::string> args{"--user", "admin", "--password", "admin"};
    for (int i = 0; i < 10; ++i) {
      char mac[18];
      std::snprintf(mac, sizeof mac, "02:00:00:00:07:%02X", i);
      args.push_back("--camera");
      args.push_back(std::string("name=Web") + std::to_string(i) + " model=M serial=S" + std::to_string(i) + " mac=" +
                     mac + " ip=" + SubnetAddress(7, 10 + i) + " mask=255.255.255.0 gw=10.61.7.1 " + modes[i]);
    }
    // A camera that reports port 0 serves on 80; one on 8080 with its own credentials.
    args.insert(args.end(), {"--camera", "name=Zero mac=02:00:00:00:07:20 ip=10.61.7.30 port=0",  //
                             "--camera", "name=Own mac=02:00:00:00:07:21 ip=10.61.7.31 port=8080 user=op password=pw"});
    ASSERT_TRUE(lab_.StartCamsim(*net_, args, &error)) << error;
  }
  static std::string Ip(int i) { return SubnetAddress(7, 10 + i); }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
};

TEST_F(CamsimWeb, ResourcesAnswerAsCamerasDo) {
  Exchange x = Request(Ip(0), 80, Get(kDeviceInfo));
  EXPECT_TRUE(x.closed);
  EXPECT_EQ(x.all.substr(x.all.find("\r\n\r\n") + 4),
            "deviceName=Web0\r\nmodel=M\r\nserialNumber=S0\r\nmacAddress=02:00:00:00:07:00\r\n"
            "firmwareVersion=3.2.1\r\nfirmwareReleasedDate=2024-01-15\r\n");
  EXPECT_EQ(x.all.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(x.first_read, x.all);  // head and body in one segment

  x = Request(Ip(0), 80, Get("/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=gets"));
  EXPECT_NE(x.all.find("\r\n\r\naddressingType=static\r\nipAddress=10.61.7.10\r\nsubnetMask=255.255.255.0\r\n"
                       "DefaultGateway=10.61.7.1\r\n"),
            std::string::npos);
  x = Request(Ip(0), 80, Get("/PSIA/System/deviceInfo"));
  EXPECT_NE(x.all.find("<firmwareVersion>3.2.1</firmwareVersion>"), std::string::npos);
  EXPECT_NE(x.all.find("<firmwareReleasedDate>2024-01-15</firmwareReleasedDate>"), std::string::npos);
  x = Request(Ip(0), 80, "PUT /PSIA/System/reboot HTTP/1.1\r\nHost: x\r\n" + kGoodAuth + "\r\n");
  EXPECT_NE(x.all.find("<statusCode>1</statusCode>"), std::string::npos);
  x = Request(Ip(0), 80, Get("/cgi-bin/httpapi/system.cgi?svc=factoryReset&action=exec"));
  EXPECT_EQ(x.all.substr(x.all.size() - 2), "OK");
  EXPECT_EQ(Request(Ip(0), 80, Get("/nothing/here")).all.rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_EQ(Request(Ip(0), 80, Get(kDeviceInfo, kBadAuth)).all.rfind("HTTP/1.1 401", 0), 0u);
  EXPECT_EQ(Request(Ip(0), 80, Get(kDeviceInfo, "")).all.rfind("HTTP/1.1 401", 0), 0u);
  EXPECT_EQ(Request("10.61.7.30", 80, Get(kDeviceInfo)).all.rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(Request("10.61.7.31", 8080, Get(kDeviceInfo)).all.rfind("HTTP/1.1 401", 0), 0u);
  EXPECT_EQ(
      Request("10.61.7.31", 8080, Get(kDeviceInfo, "Authorization: Basic b3A6cHc=\r\n")).all.rfind("HTTP/1.1 200", 0),
      0u);
  // The log shows every request, never the credentials.
  const auto lines = LogLines(net_->log_path, "http ");
  EXPECT_EQ(lines.size(), 11u);
  EXPECT_EQ(LogField(lines[0], "auth"), "ok");
  EXPECT_EQ(ReadFileText(net_->log_path).find("YWRtaW46"), std::string::npos);
}

TEST_F(CamsimWeb, FirmwareBodyIsReceivedWholeAndLogged) {
  std::string image(100000, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + 3);
  const Exchange x = Request(
      Ip(0), 80,
      "PUT /PSIA/System/updateFirmware HTTP/1.1\r\nHost: x\r\n" + kGoodAuth + "Content-Length: 100000\r\n\r\n" + image);
  EXPECT_NE(x.all.find("<statusCode>1</statusCode>"), std::string::npos);
  const auto lines = LogLines(net_->log_path, "http ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(LogField(lines[0], "body"), "100000");
  EXPECT_EQ(LogField(lines[0], "fnv"), Fnv1a64Hex(image));
}

TEST_F(CamsimWeb, AddressChangeMovesTheWebServer) {
  const Exchange x = Request(Ip(0), 80,
                             Get("/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=sets&addressingType=static"
                                 "&ipAddress=10.61.7.99&subnetMask=255.255.255.0&DefaultGateway=10.61.7.1"));
  EXPECT_EQ(x.all.substr(x.all.size() - 2), "OK");
  EXPECT_EQ(Request("10.61.7.99", 80, Get(kDeviceInfo)).all.rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(Request(Ip(0), 80, Get(kDeviceInfo)).all, "");  // nobody answers there any more
  ASSERT_EQ(LogLines(net_->log_path, "moved ").size(), 1u) << ReadFileText(net_->log_path);
}

struct FaultCase {
  const char* label;
  int camera;
  const char* expect_prefix;    // the answer begins with this
  const char* expect_contains;  // and holds this ("" for nothing)
  const char* expect_absent;    // and not this ("" for nothing)
  int min_first_byte_ms;
};

class CamsimWebFault : public CamsimWeb, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CamsimWebFault, AnswersAsConfigured) {
  const FaultCase& k = GetParam();
  const Exchange x = Request(Ip(k.camera), 80, Get(kDeviceInfo));
  ASSERT_TRUE(x.connected);
  EXPECT_EQ(x.all.rfind(k.expect_prefix, 0), 0u) << x.all;
  if (*k.expect_contains) {
    EXPECT_NE(x.all.find(k.expect_contains), std::string::npos) << x.all;
  }
  if (*k.expect_absent) {
    EXPECT_EQ(x.all.find(k.expect_absent), std::string::npos) << x.all;
  }
  EXPECT_GE(x.first_byte_ms, k.min_first_byte_ms);
  EXPECT_TRUE(x.closed);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CamsimWebFault,
    ::testing::Values(FaultCase{"Status500", 1, "HTTP/1.1 500 ", "Content-Length: ", "", 0},
                      FaultCase{"BodyFail", 2, "HTTP/1.1 200 ", "\r\n\r\nFAIL", "deviceName", 0},
                      FaultCase{"NoLength", 3, "HTTP/1.1 200 ", "\r\n\r\ndeviceName=Web3\r\n", "Content-Length", 0},
                      FaultCase{"Chunked", 4, "HTTP/1.1 200 ",
                                "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n81\r\ndeviceName=Web4", "", 0},
                      FaultCase{"Slow", 7, "HTTP/1.1 200 ", "deviceName=Web7", "", 380}),
    [](const ::testing::TestParamInfo<FaultCase>& param_info) { return param_info.param.label; });

TEST_F(CamsimWeb, CutSplitSilentAndRefused) {
  Exchange x = Request(Ip(5), 80, Get(kDeviceInfo));
  const size_t body = x.all.find("\r\n\r\n") + 4;
  const size_t announced = std::stoul(x.all.substr(x.all.find("Content-Length: ") + 16));
  EXPECT_EQ(x.all.size() - body, announced / 2);
  EXPECT_TRUE(x.closed);

  x = Request(Ip(6), 80, Get(kDeviceInfo));
  EXPECT_EQ(x.first_read.substr(x.first_read.size() - 4), "\r\n\r\n");  // the head alone first
  EXPECT_NE(x.all.find("deviceName=Web6"), std::string::npos);

  x = Request(Ip(8), 80, Get(kDeviceInfo), 700);
  EXPECT_TRUE(x.connected);
  EXPECT_EQ(x.all, "");
  EXPECT_FALSE(x.closed);

  x = Request(Ip(9), 80, Get(kDeviceInfo));
  EXPECT_FALSE(x.connected);
  EXPECT_EQ(x.connect_errno, ECONNREFUSED);
}

// What commands do to a camera: reboots keep it silent for a while (or for good), uploads
// change its version (or do not), resets and set-IPs move it.
struct CommandCase {
  const char* label;
  const char* fields;    // the camera, at 10.61.7.40 (its own fields after these)
  const char* request;   // method and target, sent to 10.61.7.40
  int silent_ms;         // nobody answers at either address this long after the command
  const char* found_at;  // then the camera answers here ("" for nowhere, for 1.5 s)
  const char* version;   // with this firmware version ("" for any)
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.label; }

class CamsimCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CamsimCommand, CameraFollowsTheCommand) {
  const CommandCase& k = GetParam();
  NetLab lab;
  std::string error;
  NetLab::Network* net = lab.AddNetwork(SubnetAddress(7, 1), SubnetAddress(7, 2), 24, &error);
  ASSERT_NE(net, nullptr) << error;
  ASSERT_TRUE(lab.StartCamsim(*net,
                              {"--user", "admin", "--password", "admin", "--camera",
                               std::string("name=Cmd mac=02:00:00:00:07:40 ip=10.61.7.40 mask=255.255.255.0 "
                                           "gw=10.61.7.1 fw=3.1.9 ") +
                                   k.fields},
                              &error))
      << error;
  std::string head = std::string(k.request) + " HTTP/1.1\r\nHost: x\r\n" + kGoodAuth;
  if (std::string(k.request).rfind("PUT /PSIA/System/updateFirmware", 0) == 0) head += "Content-Length: 4\r\n";
  const Exchange answer =
      Request("10.61.7.40", 80, head + "\r\n" + (head.find("Content-Length") != std::string::npos ? "IMG1" : ""));
  ASSERT_EQ(answer.all.rfind("HTTP/1.1 200", 0), 0u) << answer.all;
  const auto sent = Clock::now();
  const std::string psia = "GET /PSIA/System/deviceInfo HTTP/1.1\r\nHost: x\r\n" + kGoodAuth + "\r\n";
  if (k.silent_ms > 0) {
    EXPECT_EQ(Request("10.61.7.40", 80, psia, 300).all, "");
    EXPECT_EQ(Request(k.found_at[0] ? k.found_at : "10.61.7.40", 80, psia, 300).all, "");
    EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(k.silent_ms));
  }
  if (!k.found_at[0]) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(Request("10.61.7.40", 80, psia, 300).all, "");
    return;
  }
  // Back within a second of its silence.
  Exchange x;
  while (Clock::now() - sent < std::chrono::milliseconds(k.silent_ms + 1000)) {
    x = Request(k.found_at, 80, psia, 300);
    if (!x.all.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(k.silent_ms));
  ASSERT_EQ(x.all.rfind("HTTP/1.1 200", 0), 0u) << ReadFileText(net->log_path);
  if (*k.version) {
    EXPECT_NE(x.all.find(std::string("<firmwareVersion>") + k.version + "<"), std::string::npos) << x.all;
  }
  if (std::string(k.found_at) != "10.61.7.40") {
    EXPECT_EQ(Request("10.61.7.40", 80, psia, 300).all, "");
  }
}

constexpr const char* kSetStatic99 =
    "GET /cgi-bin/httpapi/system.cgi?svc=ipaddress&action=sets&addressingType=static&ipAddress=10.61.7.99"
    "&subnetMask=255.255.255.0&DefaultGateway=10.61.7.1";
constexpr const char* kReset = "GET /cgi-bin/httpapi/system.cgi?svc=factoryReset&action=exec";

INSTANTIATE_TEST_SUITE_P(
    Modes, CamsimCommand,
    ::testing::Values(
        CommandCase{"RebootInstant", "", "PUT /PSIA/System/reboot", 0, "10.61.7.40", "3.1.9"},
        CommandCase{"RebootTakesItsTime", "reboot=700", "PUT /PSIA/System/reboot", 700, "10.61.7.40", "3.1.9"},
        CommandCase{"RebootNeverBack", "reboot=300 back=no", "PUT /PSIA/System/reboot", 300, "", ""},
        CommandCase{"RebootNewLease", "reboot=400 reboot_ip=10.61.7.77", "PUT /PSIA/System/reboot", 400, "10.61.7.77",
                    ""},
        CommandCase{"UploadNextVersion", "reboot=400", "PUT /PSIA/System/updateFirmware", 400, "10.61.7.40", "3.1.10"},
        CommandCase{"UploadGivenVersion", "fw_next=3.2.1", "PUT /PSIA/System/updateFirmware", 0, "10.61.7.40", "3.2.1"},
        CommandCase{"UploadKeepsVersion", "reboot=300 fw_next=3.2.1 fw_update=keep", "PUT /PSIA/System/updateFirmware",
                    300, "10.61.7.40", "3.1.9"},
        CommandCase{"ResetToDefault", "reboot=400 default_ip=10.61.7.250", kReset, 400, "10.61.7.250", ""},
        CommandCase{"SetIpAfterDelay", "move_delay=500", kSetStatic99, 500, "10.61.7.99", ""}),
    [](const ::testing::TestParamInfo<CommandCase>& param_info) { return param_info.param.label; });

}  // namespace
}  // namespace orv::lab
