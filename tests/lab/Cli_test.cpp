// orvandel-cli discover against simulated cameras: the bytes it prints and how it fails.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "LabCameras.h"
#include "NetLab.h"
#include "export/TextSafety.h"

namespace orv::lab {
namespace {

class CliLab : public ::testing::Test {
 protected:
  void SetUp() override {
    cameras_ = MakeCameras(3, 14);
    // Addresses whose text order differs from their numeric order, listed shuffled.
    const int hosts[] = {9, 10, 100, 200, 25, 3, 254, 11, 99, 101, 4, 30, 12, 250};
    for (size_t i = 0; i < cameras_.size(); ++i) cameras_[i].ip = SubnetAddress(3, hosts[i]);
    std::string error;
    net_ = StartCameras(lab_, 3, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
  }

  std::vector<LabCamera> SortedByAddress() const {
    auto sorted = cameras_;
    auto host = [](const LabCamera& c) { return std::stoi(c.ip.substr(c.ip.rfind('.') + 1)); };
    std::sort(sorted.begin(), sorted.end(), [&](const LabCamera& a, const LabCamera& b) { return host(a) < host(b); });
    return sorted;
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
};

// The cells the list shows for a camera found by broadcast (quick discovery).
std::vector<std::string> Cells(const LabCamera& c) {
  return {c.ip,
          c.name.substr(0, 16),
          c.model.substr(0, 32),
          c.IpModeText(),
          c.port ? std::to_string(c.port) : "-",
          c.MacText(),
          c.serial.substr(0, 16),
          "",
          "",
          ""};
}

TEST_F(CliLab, TsvListsTheCamerasExactlyInAddressOrder) {
  std::string out;
  ASSERT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover", "--tsv"}, &out), 0);
  std::string expected =
      "IP\tName\tModel\tIP Mode\tHttp Port\tMAC Address\tSerial No\tFirmware Ver\t"
      "Firmware UpdateTime\tCmd Result\tFound By\tCheck\tClock\r\n";
  for (const LabCamera& c : SortedByAddress()) {
    const auto cells = Cells(c);
    for (size_t i = 0; i < cells.size(); ++i) expected += (i ? "\t" : "") + cells[i];
    // How it was found; a discovery checks nothing; a quick one reads no vendor clock.
    expected += "\tbroadcast\t\t\r\n";
  }
  expected += "\r\n";
  EXPECT_EQ(out, expected);
}

// A JSON array of flat objects with string and integer values; nullopt-like empty result
// with `ok` false when the text is anything else.
using JsonObject = std::map<std::string, std::string>;
std::vector<JsonObject> ParseJsonArray(const std::string& text, bool& ok) {
  size_t i = 0;
  ok = false;
  auto ws = [&] {
    while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  auto str = [&](std::string& out) {
    if (text[i] != '"') return false;
    for (++i; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] == '\\') {
        ++i;
        if (i >= text.size()) return false;
        const char e = text[i];
        out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
      } else {
        out += text[i];
      }
    }
    if (i >= text.size()) return false;
    ++i;
    return true;
  };
  std::vector<JsonObject> result;
  ws();
  if (i >= text.size() || text[i++] != '[') return result;
  ws();
  if (text[i] == ']') {
    ok = true;
    return result;
  }
  for (;;) {
    ws();
    if (text[i++] != '{') return result;
    JsonObject object;
    for (;;) {
      ws();
      std::string key, value;
      if (!str(key)) return result;
      ws();
      if (text[i++] != ':') return result;
      ws();
      if (text[i] == '"') {
        if (!str(value)) return result;
      } else if (text[i] == '[') {  // an array of strings, kept joined by commas
        for (++i, ws(); i < text.size() && text[i] != ']'; ws()) {
          std::string item;
          if (!str(item)) return result;
          value += (value.empty() ? "" : ",") + item;
          ws();
          if (text[i] == ',') ++i;
        }
        if (i >= text.size()) return result;
        ++i;
      } else {
        while (i < text.size() && (isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-')) value += text[i++];
        if (value.empty()) return result;
      }
      object[key] = value;
      ws();
      if (text[i] == ',') {
        ++i;
        continue;
      }
      if (text[i++] != '}') return result;
      break;
    }
    result.push_back(object);
    ws();
    if (text[i] == ',') {
      ++i;
      continue;
    }
    if (text[i++] != ']') return result;
    break;
  }
  ws();
  ok = i == text.size();
  return result;
}

TEST_F(CliLab, JsonDescribesTheSameCameras) {
  std::string out;
  ASSERT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover", "--json"}, &out), 0);
  bool ok = false;
  const auto objects = ParseJsonArray(out, ok);
  ASSERT_TRUE(ok) << out;
  std::set<std::vector<std::string>> got, expected;
  for (const JsonObject& o : objects)
    got.insert({o.at("ip_address"), o.at("name"), o.at("model"), o.at("ip_mode"), o.at("http_port"), o.at("mac_text"),
                o.at("serial_number"), o.at("subnet_mask"), o.at("gateway"), o.at("local_address"), o.at("origin"),
                o.at("found_by")});
  for (const LabCamera& c : cameras_)
    expected.insert({c.ip, c.name.substr(0, 16), c.model.substr(0, 32), c.IpModeText(), std::to_string(c.port),
                     c.MacText(), c.serial.substr(0, 16), c.mask, c.gateway, SubnetAddress(3, 1), "0", "broadcast"});
  EXPECT_EQ(objects.size(), cameras_.size());
  EXPECT_EQ(got, expected);
}

// A full discovery's JSON says why a firmware reads "Not Available"; a camera whose
// firmware was read has no reason.
TEST_F(CliLab, FullJsonSaysWhyAFirmwareIsMissing) {
  cameras_[0].extra = "status=500";
  cameras_[1].extra = "http=silent";
  lab_.StopCamsim(*net_);
  std::string error;
  ASSERT_TRUE(ServeCameras(lab_, *net_, cameras_, &error)) << error;
  std::string out;
  ASSERT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover", "--full", "--json"}, &out), 0);
  bool ok = false;
  const auto objects = ParseJsonArray(out, ok);
  ASSERT_TRUE(ok) << out;
  ASSERT_EQ(objects.size(), cameras_.size());
  std::map<std::string, std::pair<std::string, std::string>> seen;  // ip -> firmware, reason
  for (const JsonObject& o : objects)
    seen[o.at("ip_address")] = {o.at("firmware_version"), o.count("reason") ? o.at("reason") : "(none)"};
  EXPECT_EQ(seen[cameras_[0].ip], std::make_pair(std::string("Not Available"), std::string("HTTP 500")));
  EXPECT_EQ(seen[cameras_[1].ip], std::make_pair(std::string("Not Available"), std::string("no answer in 1 s")));
  EXPECT_EQ(seen[cameras_[2].ip], std::make_pair(cameras_[2].firmware, std::string("(none)")));
}

// Runs orvandel-cli with `args` as a separate process, stdout and stderr each into a pipe.
// With `without_sockets`, socket() fails in the child with EMFILE, as it does when the
// process has no descriptor left. With `limit_s`, the child is killed (SIGALRM) when it
// runs that long, and the status is -1. Returns the exit status (125: the filter could not
// be installed); fills stdout and stderr.
int RunCli(const std::vector<std::string>& args, std::string& out, std::string& err, bool without_sockets = false,
           unsigned limit_s = 0) {
  int o[2], e[2];
  if (pipe(o) != 0 || pipe(e) != 0) return -1;
  std::vector<char*> argv{const_cast<char*>(ORVANDEL_CLI_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(o[1], 1);
    dup2(e[1], 2);
    close(0);                     // no terminal: the tool must not wait for an answer
    if (limit_s) alarm(limit_s);  // kept across exec
    if (without_sockets) {
      struct sock_filter filter[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EMFILE & SECCOMP_RET_DATA)),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      };
      struct sock_fprog prog = {sizeof filter / sizeof filter[0], filter};
      if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
        _exit(125);
    }
    execv(ORVANDEL_CLI_PATH, argv.data());
    _exit(126);
  }
  close(o[1]);
  close(e[1]);
  // Both pipes drained together, so that a full one never stalls the child.
  std::string* texts[2] = {&out, &err};
  int fds[2] = {o[0], e[0]};
  int open_fds = 2;
  while (open_fds > 0) {
    fd_set set;
    FD_ZERO(&set);
    for (int fd : fds)
      if (fd >= 0) FD_SET(fd, &set);
    if (select(std::max(fds[0], fds[1]) + 1, &set, nullptr, nullptr, nullptr) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || !FD_ISSET(fds[i], &set)) continue;
      char buf[4096];
      const ssize_t n = read(fds[i], buf, sizeof buf);
      if (n > 0) {
        texts[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i]);
        fds[i] = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunWithoutSockets(std::string& out, std::string& err) { return RunCli({"discover", "--tsv"}, out, err, true); }

TEST_F(CliLab, NoSocketMeansNonzeroExitAndOneLineError) {
  std::string out, err;
  const int status = RunWithoutSockets(out, err);
  ASSERT_NE(status, 125) << "the socket filter could not be installed";
  EXPECT_EQ(status, 4);  // the discovery could not run
  EXPECT_EQ(out, "");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.rfind("orvandel-cli: ", 0), 0u) << err;
  EXPECT_NE(err.find("socket"), std::string::npos) << err;
  EXPECT_TRUE(LogLines(net_->log_path, "discovery ").empty());  // nothing was sent
}

TEST_F(CliLab, HelpForEveryCommandByOptionAndByHelp) {
  for (const char* command : {"discover", "reboot", "reset", "firmware", "set-ip", "http", "help"}) {
    std::string out, err, out2, err2;
    EXPECT_EQ(RunCli({command, "--help"}, out, err), 0) << command << ": " << err;
    EXPECT_EQ(out.rfind(std::string("usage: orvandel-cli ") + command, 0), 0u) << out;
    EXPECT_NE(out.find("Exit status:"), std::string::npos) << out;
    EXPECT_EQ(err, "");
    EXPECT_EQ(RunCli({"help", command}, out2, err2), 0) << command;
    EXPECT_EQ(out2, out);
  }
  std::string out, err;
  EXPECT_EQ(RunCli({"--help"}, out, err), 0);
  for (const char* status : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  "})
    EXPECT_NE(out.find(status), std::string::npos);
  EXPECT_EQ(RunCli({"help", "frobnicate"}, out, err), 2);
  // As every command-line tool: its version, one line.
  std::string version, none;
  EXPECT_EQ(RunCli({"--version"}, version, none), 0) << none;
  EXPECT_TRUE(std::regex_match(version, std::regex("orvandel-cli [0-9]+(\\.[0-9]+)+\n"))) << version;
  EXPECT_EQ(none, "");
  EXPECT_TRUE(LogLines(net_->log_path, "discovery ").empty());  // help runs nothing
}

TEST_F(CliLab, ContradictoryOptionsAreUsageErrorsWithOneLine) {
  const std::string a = SubnetAddress(3, 50), b = SubnetAddress(3, 10);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"discover", "--range", a + "-" + b}, "its start comes after its end"},
      {{"discover", "--json", "--tsv"}, "--tsv and --json contradict each other"},
      {{"discover", "--retry", "2", "--retry", "3"}, "--retry is given twice"},
      {{"discover", "--range", b + "-" + a, "--range", b + "-" + a}, "--range is given twice"},
      {{"reboot", "--select", "all", "--tsv", "--yes"}, "--tsv goes with discover only"},
      {{"reboot", "--select", "all," + b, "--yes"}, "--select all cannot be combined"},
      {{"reboot", "--select", b, "--select", a, "--yes"}, "--select is given twice"},
      {{"set-ip", "--dhcp", "--static", a, "--select", "all", "--yes"}, "choose one of --static, --dhcp, --apipa"},
      {{"set-ip", "--static", a, "--mask", "255.0.255.0", "--gateway", b, "--select", "all", "--yes"},
       "Subnet mask 255.0.255.0 is not a subnet mask"},
      {{"set-ip", "--static", a, "--mask", "255.255.255.0", "--gateway", "10.9.9.1", "--select", "all", "--yes"},
       "Gateway 10.9.9.1 is not in the subnet"},
  };
  for (const auto& [args, reason] : cases) {
    std::string out, err;
    EXPECT_EQ(RunCli(args, out, err), 2) << reason;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(reason), std::string::npos) << err;
    EXPECT_EQ(out, "");
  }
  EXPECT_TRUE(LogLines(net_->log_path, "discovery ").empty());  // none of them ran a discovery
}

// An address with a number above 255 (or a leading zero, or a fifth number) is refused as
// typed, before anything is sent: never clamped, and in --select never taken for a serial.
TEST_F(CliLab, TypedAddressesWithAWrongNumberAreRefused) {
  const std::string net = SubnetAddress(3, 0).substr(0, SubnetAddress(3, 0).rfind('.') + 1);  // "10.61.3."
  const std::string gateway = net + "1", mask = "255.255.255.0";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"reboot", "--select", net + "300", "--yes"}, net + "300"},
      {{"reboot", "--select", cameras_[0].ip + ",256." + net.substr(3) + "9", "--yes"}, "256." + net.substr(3) + "9"},
      {{"reboot", "--select", net + "010", "--yes"}, net + "010"},
      {{"reboot", "--select", net + "10.5", "--yes"}, net + "10.5"},
      {{"set-ip", "--static", net + "300", "--mask", mask, "--gateway", gateway, "--select", "all", "--yes"},
       net + "300"},
      {{"set-ip", "--static", net + "20", "--mask", "255.255.256.0", "--gateway", gateway, "--select", "all", "--yes"},
       "255.255.256.0"},
      {{"set-ip", "--static", net + "20", "--mask", mask, "--gateway", net + "999", "--select", "all", "--yes"},
       net + "999"},
      {{"discover", "--range", net + "1-" + net + "300"}, net + "300"},
  };
  for (const auto& [args, typed] : cases) {
    std::string out, err;
    EXPECT_EQ(RunCli(args, out, err), 2) << typed;
    EXPECT_EQ(err, "orvandel-cli: " + typed +
                       " is not an address (four numbers 0 to 255 without leading zeros, as in 192.168.0.10)\n");
    EXPECT_EQ(out, "");
  }
  EXPECT_TRUE(LogLines(net_->log_path, "discovery ").empty());  // refused before any discovery
}

TEST_F(CliLab, ProgressIntoAPipeShowsTheRealCounts) {
  std::string out, err;
  ASSERT_EQ(RunCli({"discover", "--retry", "2", "--tsv"}, out, err), 0) << err;
  const std::string n = std::to_string(cameras_.size());
  EXPECT_EQ(err, "pass 1/2: " + n + " found so far\npass 2/2: " + n + " found\n" + n + " cameras found\n");
}

TEST_F(CliLab, SelectByMacAndSerialExactlyAndNothingWhenAnItemMatchesNone) {
  ::setenv("ORVANDEL_USER", "camadm", 1);
  ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
  const LabCamera& by_mac = cameras_[0];  // both on port 80
  const LabCamera& by_serial = cameras_[3];
  std::string lower_mac = by_mac.MacText();
  std::transform(lower_mac.begin(), lower_mac.end(), lower_mac.begin(), ::tolower);
  // A serial's prefix, or a serial with one character more, matches nothing.
  for (const std::string& wrong : {by_serial.serial.substr(0, by_serial.serial.size() - 1), by_serial.serial + "0"}) {
    std::string out, err;
    EXPECT_EQ(RunCli({"reboot", "--select", lower_mac + "," + wrong, "--yes"}, out, err), 2);
    EXPECT_NE(err.find("no camera matches --select item " + wrong + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("nothing was done"), std::string::npos) << err;
    EXPECT_EQ(out, "");
  }
  EXPECT_TRUE(LogLines(net_->log_path, "http ").empty());  // nothing reached a camera
  std::string out, err;
  EXPECT_EQ(RunCli({"reboot", "--select", lower_mac + "," + by_serial.serial, "--yes"}, out, err), 0) << err;
  std::vector<std::string> expected = {by_mac.ip, by_serial.ip};
  auto host = [](const std::string& ip) { return std::stoi(ip.substr(ip.rfind('.') + 1)); };
  std::sort(expected.begin(), expected.end(), [&](const auto& x, const auto& y) { return host(x) < host(y); });
  EXPECT_EQ(out, expected[0] + "\tSuccess\n" + expected[1] + "\tSuccess\n");
  // Those two cameras, and no other, were asked.
  std::set<std::string> asked;
  for (const std::string& line : LogLines(net_->log_path, "http ")) asked.insert(LogField(line, "camera"));
  EXPECT_EQ(asked, (std::set<std::string>{by_mac.ip + ":80", by_serial.ip + ":80"}));
}

// Cameras whose names are made for a spreadsheet or a terminal, and a netrc file made the
// way people write them (comments, MACs with dashes) or the way a mistake does (a FIFO,
// leading zeros).
class CliInputLab : public ::testing::Test {
 protected:
  void SetUp() override {
    cameras_ = MakeCameras(3, 3);
    cameras_[0].name = "=cmd|x";
    cameras_[1].name = "\xE2\x80\xAEgpj.exe";  // U+202E: the rest of the line turned around
    for (LabCamera& c : cameras_) {
      c.port = 80;
      c.extra = "user=op" + c.serial.substr(c.serial.size() - 1) + " password=pw-" + c.serial;
    }
    std::string error;
    net_ = StartCameras(lab_, 3, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
  }

  std::string WriteNetrc(const std::string& text) {
    const std::string path = lab_.TempPath("netrc");
    std::ofstream(path) << text;
    EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
    return path;
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
};

TEST_F(CliInputLab, TsvGuardsFormulasAndTheTableEscapesBidiControls) {
  std::string out, err;
  ASSERT_EQ(RunCli({"discover", "--tsv"}, out, err), 0) << err;
  EXPECT_NE(out.find(cameras_[0].ip + "\t'=cmd|x\t"), std::string::npos) << out;
  EXPECT_EQ(out.find("\t=cmd"), std::string::npos) << out;
  // The TSV is a file's text: the override stays as the camera reported it.
  EXPECT_NE(out.find(cameras_[1].ip + "\t\xE2\x80\xAEgpj.exe\t"), std::string::npos) << out;
  size_t rows = 0;
  for (size_t pos = 0, end; (end = out.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
    const std::string line = out.substr(pos, end - pos);
    if (line.empty()) continue;
    ++rows;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 12) << line;  // ten columns, found by, check, clock
  }
  EXPECT_EQ(rows, 1 + cameras_.size());

  out.clear();
  ASSERT_EQ(RunCli({"discover"}, out, err), 0) << err;
  EXPECT_EQ(out.find("\xE2\x80\xAE"), std::string::npos) << EscapeForTerminal(out, true);
  EXPECT_NE(out.find(cameras_[1].ip + "  \\xe2\\x80\\xaegpj.exe  "), std::string::npos) << out;
}

// A FIFO would block the opening until something writes to it: refused at once, before any
// discovery, with a line that says why.
TEST_F(CliInputLab, NetrcFifoIsRefusedAtOnce) {
  const std::string fifo = lab_.TempPath("netrc-fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string out, err;
  const auto start = std::chrono::steady_clock::now();
  const int status = RunCli({"reboot", "--netrc-file", fifo, "--select", "all", "--yes"}, out, err, false, 15);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(status, 2) << "-1: still waiting on the FIFO after 15 s";
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  EXPECT_EQ(err, "orvandel-cli: " + fifo + ": not a regular file (a FIFO); refused\n");
  EXPECT_EQ(out, "");
  EXPECT_TRUE(LogLines(net_->log_path, "discovery ").empty());
}

// Comments are read as curl reads them, and a MAC address written with dashes in lower
// case is the camera's: it gets its own account. Before, the comment was an "unexpected
// word", and the dashed MAC matched nothing, sending the default account.
TEST_F(CliInputLab, NetrcCommentsAndAnyMacSpellingReachTheCamera) {
  std::string mac = cameras_[0].MacText();
  std::replace(mac.begin(), mac.end(), ':', '-');
  std::transform(mac.begin(), mac.end(), mac.begin(), ::tolower);
  const std::string account = " login op" + cameras_[0].serial.substr(cameras_[0].serial.size() - 1) + " password pw-" +
                              cameras_[0].serial + "\n";
  for (const std::string& text :
       {"machine " + mac + account, "# the lab's cameras\nmachine " + mac + "  # the first\n " + account}) {
    SCOPED_TRACE(text);
    const std::string netrc = WriteNetrc(text);
    std::string out, err;
    EXPECT_EQ(RunCli({"reboot", "--netrc-file", netrc, "--select", cameras_[0].ip, "--yes"}, out, err), 0) << err;
    EXPECT_EQ(out, cameras_[0].ip + "\tSuccess\n");
  }
}

// An address with a leading zero names no camera for sure (octal to some readers): the file
// is refused with its line, and nothing is sent, rather than the default account.
TEST_F(CliInputLab, NetrcAddressWithLeadingZerosIsRefusedWithItsLine) {
  const std::string& ip = cameras_[0].ip;  // 10.61.3.10
  const std::string zeros = ip.substr(0, ip.rfind('.') + 1) + "010";
  const std::string netrc = WriteNetrc("\n\nmachine " + zeros + " login op0 password pw-" + cameras_[0].serial + "\n");
  std::string out, err;
  EXPECT_EQ(RunCli({"reboot", "--netrc-file", netrc, "--select", ip, "--yes"}, out, err), 2);
  EXPECT_EQ(err, "orvandel-cli: " + netrc + ": line 3: machine \"" + zeros +
                     "\" is not a dotted IPv4 address (four numbers 0 to 255 without leading zeros, as in "
                     "192.168.0.10)\n");
  EXPECT_EQ(out, "");
  EXPECT_TRUE(LogLines(net_->log_path, "http ").empty());
  EXPECT_EQ(err.find("pw-"), std::string::npos);
}

}  // namespace
}  // namespace orv::lab
