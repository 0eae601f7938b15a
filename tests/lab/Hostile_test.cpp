// The command-line tool against hostile simulated cameras: answers that trickle or never
// end, replies that name an address that is not theirs, names and answers made to act on
// the user's terminal. The tool runs as a separate process, as a user runs it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

using Clock = std::chrono::steady_clock;

// Peak memory allowed to the CLI in the endless-body cases. The sanitizers add shadow
// memory and quarantines to every process, so their builds get that much more room.
#if defined(__SANITIZE_THREAD__)
constexpr long kPeakLimitKb = 8 * 64 * 1024;
#elif defined(__SANITIZE_ADDRESS__)
constexpr long kPeakLimitKb = 4 * 64 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr long kPeakLimitKb = 8 * 64 * 1024;
#else
constexpr long kPeakLimitKb = 64 * 1024;
#endif
#else
constexpr long kPeakLimitKb = 64 * 1024;
#endif

// Runs the CLI with its stdout and stderr on a terminal (a pseudo-terminal); what the
// terminal received.
std::string RunCliOnTerminal(const std::vector<std::string>& args) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(ORVANDEL_CLI_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(126);
  }
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));  // EIO at the end
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0x80                        ? 1
                       : (c >> 5) == 0x6 && c >= 0xC2  ? 2
                       : (c >> 4) == 0xE               ? 3
                       : (c >> 3) == 0x1E && c <= 0xF4 ? 4
                                                       : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

class HostileLab : public ::testing::Test {
 protected:
  void Start(std::vector<LabCamera> cameras) {
    cameras_ = std::move(cameras);
    std::string error;
    net_ = StartCameras(lab_, 9, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
};

// A camera that trickles its answer one byte a second gives up within the query's one
// second, header or body alike; before, each byte restarted the wait.
TEST_F(HostileLab, TricklingCamerasCannotStretchADiscovery) {
  auto cameras = MakeCameras(9, 3);
  cameras[1].extra = "http=trickle";
  cameras[2].extra = "http=tricklebody";
  Start(cameras);
  const std::string range = cameras_[0].ip + "-" + cameras_[2].ip;
  const CliRun run = RunCli({"discover", "--range", range, "--tsv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.elapsed_ms, 4000);
  EXPECT_NE(run.out.find(cameras_[0].ip + "\t"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(cameras_[1].ip + "\t"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(cameras_[2].ip + "\t"), std::string::npos) << run.out;
}

// Bodies that never end are cut at the cap of their kind of exchange: the command ends at
// once for every camera, and the process stays small.
// A range of silent addresses (every TCP segment to them is dropped, as to an address
// nobody holds) around three cameras, one of which accepts a connection only after 800 ms:
// every camera is found, each once, and the empty addresses are waited for side by side,
// not 128 at a time.
TEST_F(HostileLab, SilentAddressesOfARangeAreWaitedForTogether) {
  auto cameras = MakeCameras(9, 3);
  for (size_t i = 0; i < cameras.size(); ++i) {
    cameras[i].ip = "10.74.0." + std::to_string(10 + i);
    cameras[i].gateway = "10.74.0.1";
    cameras[i].port = 80;
  }
  cameras_ = cameras;
  std::string error;
  net_ = StartCameras(lab_, NetworkPlace{"10.74.0.1", "10.74.0.2", 24}, cameras_, &error);
  ASSERT_NE(net_, nullptr) << error;
  // 10.74.1.0 and above are routed to the camera namespace, which holds all of 10.74.0.0/20
  // and drops whatever reaches an address without a camera. The slow camera leaves the
  // first ARP request for it unanswered, and the PC asks again after 800 ms: its first
  // connection is accepted 800 ms after it was asked for.
  const std::string& slow = cameras_[1].ip;
  ASSERT_EQ(RunProgram({"ip", "route", "add", "10.74.0.0/20", "via", "10.74.0.2"}), 0);
  ASSERT_EQ(lab_.RunInCameraNamespace(*net_, {"ip", "route", "add", "local", "10.74.0.0/20", "dev", "lo"}), 0);
  const std::string cameras_set = "{ " + cameras_[0].ip + ", " + slow + ", " + cameras_[2].ip + " }";
  for (const std::vector<std::string>& nft :
       {std::vector<std::string>{"add", "table", "ip", "lab"},
        {"add", "chain", "ip", "lab", "in", "{ type filter hook input priority 0; }"},
        {"add", "rule", "ip", "lab", "in", "ip", "daddr", "!=", cameras_set, "meta", "l4proto", "tcp", "drop"},
        // At the link's ingress: the simulator answers ARP there, not the kernel.
        {"add", "table", "netdev", "hold"},
        {"add", "chain", "netdev", "hold", "in",
         "{ type filter hook ingress device " + net_->cam_if + " priority -10; }"},
        {"add", "rule", "netdev", "hold", "in", "arp", "operation", "request", "arp", "daddr", "ip", slow, "numgen",
         "inc", "mod", "1000", "0", "drop"}}) {
    std::vector<std::string> argv{"nft"};
    argv.insert(argv.end(), nft.begin(), nft.end());
    ASSERT_EQ(lab_.RunInCameraNamespace(*net_, argv), 0) << nft.back();
  }
  {
    std::ofstream retrans("/proc/sys/net/ipv4/neigh/" + net_->pc_if + "/retrans_time_ms");
    retrans << 800;
    ASSERT_TRUE(retrans.flush()) << "retrans_time_ms of " << net_->pc_if;
  }

  // The CLI starts as a desktop session starts it, with a soft descriptor limit of 1024
  // (and the test's hard one): it raises its own, or the sweep holds 640 connects at a time.
  rlimit limits{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
  if (limits.rlim_max != RLIM_INFINITY && limits.rlim_max < 8192)
    GTEST_SKIP() << "the hard descriptor limit (" << limits.rlim_max << ") leaves no room to raise the soft one";
  const rlimit session{1024, limits.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &session), 0);
  const CliRun run = RunCli({"discover", "--range", "10.74.0.1-10.74.15.254", "--tsv"});
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limits), 0);
  EXPECT_EQ(run.status, 0) << run.err;
  size_t rows = 0;
  for (size_t p = run.out.find("\n10.74."); p != std::string::npos; p = run.out.find("\n10.74.", p + 1)) ++rows;
  if (run.out.rfind("10.74.", 0) == 0) ++rows;
  EXPECT_EQ(rows, cameras_.size()) << run.out;
  for (const LabCamera& camera : cameras_)
    EXPECT_NE(run.out.find(camera.ip + "\t" + camera.name + "\t"), std::string::npos) << camera.ip << "\n" << run.out;
  // 4094 addresses, 4091 of them silent: a second each, 128 at a time, was 32 s; 640 at a
  // time (the soft limit kept), 7 s; all at once, one second and the cameras' queries.
  EXPECT_LT(run.elapsed_ms, 4500);
}

// Past about a thousand neighbours on one subnet the kernel has no room for another: a
// connection's SYN never leaves, and no neighbour entry is made for the camera. Here the
// first camera's SYNs are dropped on their way out (so it gets no entry either) until its
// first firmware query has given up: the query waits for room, asks again and reads the
// firmware, where it was left "Not Available".
TEST_F(HostileLab, FirmwareQueryWaitsForRoomInTheNeighbourTable) {
  Start(MakeCameras(9, 2));
  // The camera namespace knows the PC without asking, so no ARP request of it gives the
  // PC an entry for the camera.
  std::string link;
  ASSERT_EQ(RunProgram({"ip", "-o", "link", "show", "dev", net_->pc_if}, &link), 0);
  const size_t ether = link.find("link/ether ");
  ASSERT_NE(ether, std::string::npos) << link;
  const std::string pc_mac = link.substr(ether + 11, 17);
  ASSERT_EQ(lab_.RunInCameraNamespace(*net_, {"ip", "neigh", "replace", net_->pc_address, "lladdr", pc_mac, "dev",
                                              net_->cam_if, "nud", "permanent"}),
            0);
  const std::string& held = cameras_[0].ip;
  ASSERT_EQ(RunProgram({"nft", "add", "table", "ip", "room"}), 0);
  struct DropTable {
    ~DropTable() { RunProgram({"nft", "delete", "table", "ip", "room"}); }
  } drop_table;
  ASSERT_EQ(RunProgram({"nft", "add", "chain", "ip", "room", "out", "{ type filter hook output priority 0; }"}), 0);
  ASSERT_EQ(RunProgram({"nft", "add", "rule", "ip", "room", "out", "ip", "daddr", held, "tcp", "flags", "syn",
                        "counter", "drop"}),
            0);
  std::atomic<bool> released{false};
  std::thread release([&] {
    // Once the first SYN was dropped, the query's one second to connect runs out; then the
    // way out opens.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string listing;
    while (std::chrono::steady_clock::now() < give_up) {
      listing.clear();
      RunProgram({"nft", "list", "chain", "ip", "room", "out"}, &listing);
      if (listing.find("packets 0 ") == std::string::npos && listing.find("packets ") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    released = RunProgram({"nft", "flush", "chain", "ip", "room", "out"}) == 0;
  });
  const CliRun run = RunCli({"discover", "--full", "--tsv"});
  release.join();
  ASSERT_TRUE(released);
  EXPECT_EQ(run.status, 0) << run.err;
  for (const LabCamera& camera : cameras_) {
    const size_t row = run.out.find(camera.ip + "\t");
    ASSERT_NE(row, std::string::npos) << camera.ip << "\n" << run.out;
    const std::string line = run.out.substr(row, run.out.find('\n', row) - row);
    EXPECT_NE(line.find("\t" + camera.firmware + "\t"), std::string::npos) << line;
  }
  EXPECT_LT(run.elapsed_ms, 8000);
}

TEST_F(HostileLab, EndlessBodiesAreCutAtTheCap) {
  auto cameras = MakeCameras(9, 16);
  for (auto& c : cameras) c.extra = "http=endless";
  Start(cameras);
  const CliRun run = RunCli({"http", "/", "--select", "all", "--yes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_LT(run.elapsed_ms, 10000);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n') >= 16, true);
  for (const LabCamera& c : cameras_) EXPECT_NE(run.out.find(c.ip + "\tNot Available\n"), std::string::npos) << c.ip;
  EXPECT_LT(run.max_rss_kb, kPeakLimitKb);
}

// The same for the device service of cameras found by WS-Discovery: their endless answers
// are cut at the SOAP answer's cap, and each camera is still listed.
TEST_F(HostileLab, EndlessOnvifAnswersAreCutAtTheCap) {
  auto cameras = MakeCameras(9, 16);
  for (auto& c : cameras) c.extra = "onvif=only http=endless";
  Start(cameras);
  const CliRun run = RunCli({"discover", "--full", "--tsv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.elapsed_ms, 15000);
  for (const LabCamera& c : cameras_) EXPECT_NE(run.out.find(c.ip + "\t"), std::string::npos) << c.ip;
  EXPECT_LT(run.max_rss_kb, kPeakLimitKb);
}

// A reply names the camera's address, but anyone can send one. Requests (and the
// password) go only to an address that answered for itself; one named by another host is
// listed but marked, and gets a request only when the user names it; loopback, multicast
// and broadcast addresses are never contacted. The same holds for the device service that
// a WS-Discovery answer names.
TEST_F(HostileLab, RepliesNamingOtherAddressesGetNoRequest) {
  auto cameras = MakeCameras(9, 4);
  cameras[0].port = 80;
  cameras[1].extra = "claim=127.0.0.1 onvif=on";
  cameras[1].port = 9999;
  cameras[2].extra = "claim=8.8.8.8 onvif=on";
  cameras[3].extra = "claim=" + SubnetAddress(9, 77);
  Start(cameras);
  // Something listening on the PC's own loopback, where the first claim points.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(9999);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 16), 0);

  const CliRun found = RunCli({"discover", "--full", "--json"});
  ASSERT_EQ(found.status, 0) << found.err;
  for (const char* claimed : {"127.0.0.1", "8.8.8.8"})
    EXPECT_NE(found.out.find(std::string("\"ip_address\": \"") + claimed), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("\"address_check\": \"never\""), std::string::npos) << found.out;
  // Heard by both protocols, each is one row.
  for (const std::string claimed : {"127.0.0.1", "8.8.8.8"}) {
    const std::string key = "\"ip_address\": \"" + claimed + "\"";
    const size_t first = found.out.find(key);
    EXPECT_EQ(found.out.find(key, first + 1), std::string::npos) << found.out;
  }
  EXPECT_NE(found.out.find("\"found_by\": [\"broadcast\", \"onvif\"]"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("\"address_check\": \"other sender\""), std::string::npos) << found.out;
  // Each camera answers from its own address: the one naming .77 sent from its real one.
  EXPECT_NE(found.out.find("\"ip_address\": \"" + SubnetAddress(9, 77) + "\", \"http_port\": 80, \"mac_text\": \"" +
                           cameras_[3].MacText() + "\""),
            std::string::npos)
      << found.out;
  EXPECT_NE(found.out.find("\"reply_source\": \"" + cameras_[3].ip + "\""), std::string::npos) << found.out;
  // Only the honest camera was asked for its firmware.
  auto requests = LogLines(net_->log_path, "http ");
  ASSERT_FALSE(requests.empty());
  for (const std::string& request : requests) EXPECT_EQ(LogField(request, "camera"), cameras_[0].ip + ":80");

  const size_t before_commands = requests.size();
  const CliRun all = RunCli({"reboot", "--select", "all", "--yes"});
  EXPECT_EQ(all.status, 0) << all.out << all.err;
  EXPECT_EQ(all.out, cameras_[0].ip + "\tSuccess\n");
  EXPECT_NE(all.err.find("not selected"), std::string::npos) << all.err;
  const CliRun loopback = RunCli({"reboot", "--select", "127.0.0.1", "--yes"});
  EXPECT_EQ(loopback.out, "127.0.0.1\tFail\n");
  // Named by the user: the marked camera is tried, and the link shows that another device
  // (not the MAC it claims) answers at that address: nothing is sent there.
  const CliRun named = RunCli({"reboot", "--select", SubnetAddress(9, 77), "--yes"});
  EXPECT_EQ(named.out, SubnetAddress(9, 77) + "\tMAC mismatch\n") << named.err;

  // The reboot reached the honest camera, and nothing else was asked.
  requests = LogLines(net_->log_path, "http ");
  ASSERT_GT(requests.size(), before_commands);
  for (const std::string& request : requests) EXPECT_EQ(LogField(request, "camera"), cameras_[0].ip + ":80");
  EXPECT_LT(::accept(listener, nullptr, nullptr), 0);  // nothing ever connected
  ::close(listener);
}

// Names, models and answers are the cameras' bytes: they never act on the terminal, JSON
// stays valid UTF-8, and a TSV row stays one line of ten cells.
TEST_F(HostileLab, CameraTextCannotDriveTheOutput) {
  auto cameras = MakeCameras(9, 2);
  cameras[0].name = "\x1b]0;owned\x07\x1b[2J";
  cameras[0].model = "bad\xff\xfe utf8\x7f";
  cameras[1].name = "tab\there\nline";
  Start(cameras);

  const CliRun table = RunCli({"discover"});
  ASSERT_EQ(table.status, 0);
  EXPECT_EQ(table.out.find('\x1b'), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("bad\\xff\\xfe utf8\\x7f"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("tab\\x09here\\x0aline"), std::string::npos) << table.out;

  const CliRun json = RunCli({"discover", "--json"});
  ASSERT_EQ(json.status, 0);
  EXPECT_TRUE(IsValidUtf8(json.out)) << json.out;
  EXPECT_EQ(std::count_if(json.out.begin(), json.out.end(), [](char c) { return c == '\x1b' || c == '\t'; }), 0);
  EXPECT_NE(json.out.find("bad\xEF\xBF\xBD\xEF\xBF\xBD utf8"), std::string::npos) << json.out;

  const CliRun tsv = RunCli({"discover", "--tsv"});
  ASSERT_EQ(tsv.status, 0);
  size_t lines = 0;
  for (size_t pos = 0; pos < tsv.out.size();) {
    const size_t end = tsv.out.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    const std::string line = tsv.out.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) continue;
    ++lines;
    EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 12) << line;  // ten columns, found by, check, clock
  }
  EXPECT_EQ(lines, 3u);

  // The free command prints the camera's answer (here its name) to the terminal escaped.
  const std::string screen = RunCliOnTerminal(
      {"http", "/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets", "--select", cameras_[0].ip, "--yes"});
  EXPECT_EQ(screen.find('\x1b'), std::string::npos) << screen;
  EXPECT_NE(screen.find("deviceName=\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << screen;
}

}  // namespace
}  // namespace orv::lab
