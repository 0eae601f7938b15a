// orvandel-cli discover against simulated cameras: the bytes it prints and how it fails.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <map>
#include <set>

#include "LabCameras.h"
#include "NetLab.h"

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
    net_ = lab_.AddNetwork(SubnetAddress(3, 1), SubnetAddress(3, 2), 24, &error);
    ASSERT_NE(net_, nullptr) << error;
    const std::string file = lab_.TempPath("cameras.txt");
    ASSERT_TRUE(WriteCameraFile(file, cameras_));
    ASSERT_TRUE(lab_.StartCamsim(*net_, {"--file", file}, &error)) << error;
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
      "Firmware UpdateTime\tCmd Result\r\n";
  for (const LabCamera& c : SortedByAddress()) {
    const auto cells = Cells(c);
    for (size_t i = 0; i < cells.size(); ++i) expected += (i ? "\t" : "") + cells[i];
    expected += "\r\n";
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

// Runs the discover command in a child in which socket() fails with EMFILE, as it does
// when the process has no descriptor left. Returns the exit status; fills stdout and stderr.
int RunWithoutSockets(std::string& out, std::string& err) {
  int o[2], e[2];
  if (pipe(o) != 0 || pipe(e) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(o[1], 1);
    dup2(e[1], 2);
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EMFILE & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog prog = {sizeof filter / sizeof filter[0], filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
      _exit(125);
    execl(ORVANDEL_CLI_PATH, ORVANDEL_CLI_PATH, "discover", "--tsv", static_cast<char*>(nullptr));
    _exit(126);
  }
  close(o[1]);
  close(e[1]);
  auto drain = [](int fd, std::string& text) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
  };
  drain(o[0], out);
  drain(e[0], err);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CliLab, NoSocketMeansNonzeroExitAndOneLineError) {
  std::string out, err;
  const int status = RunWithoutSockets(out, err);
  ASSERT_NE(status, 125) << "the socket filter could not be installed";
  EXPECT_NE(status, 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.rfind("orvandel-cli: ", 0), 0u) << err;
  EXPECT_NE(err.find("socket"), std::string::npos) << err;
  EXPECT_TRUE(LogLines(net_->log_path, "discovery ").empty());  // nothing was sent
}

}  // namespace
}  // namespace orv::lab
