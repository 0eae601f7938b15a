#include "NetLab.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace orv::lab {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Ip(const std::vector<std::string>& args, std::string* error) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (RunProgram(argv) == 0) return true;
  if (error) {
    *error = "failed:";
    for (const auto& a : argv) *error += " " + a;
  }
  return false;
}

std::string SubnetOf(const std::string& address, int prefix) {
  unsigned a, b, c, d;
  std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
  const uint32_t value = (a << 24) | (b << 16) | (c << 8) | d;
  const uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
  const uint32_t net = value & mask;
  return std::to_string(net >> 24) + "." + std::to_string((net >> 16) & 255) + "." + std::to_string((net >> 8) & 255) +
         "." + std::to_string(net & 255) + "/" + std::to_string(prefix);
}

}  // namespace

pid_t SpawnChild(const std::vector<std::string>& args, int stdout_fd, const std::string& stderr_path) {
  auto argv = Argv(args);
  // Everything the child needs is opened before the fork: between fork and exec only
  // async-signal-safe calls are made (the test has threads).
  const int err_fd =
      stderr_path.empty() ? -1 : ::open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null_fd = stdout_fd >= 0 ? -1 : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int out_fd = stdout_fd >= 0 ? stdout_fd : null_fd;
  if (out_fd < 0 || (!stderr_path.empty() && err_fd < 0)) {
    if (err_fd >= 0) ::close(err_fd);
    if (null_fd >= 0) ::close(null_fd);
    return -1;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    if (::dup2(out_fd, STDOUT_FILENO) < 0) ::_exit(127);
    if (err_fd >= 0 && ::dup2(err_fd, STDERR_FILENO) < 0) ::_exit(127);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (err_fd >= 0) ::close(err_fd);
  if (null_fd >= 0) ::close(null_fd);
  return pid;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output, const std::string& stderr_path) {
  int fds[2] = {-1, -1};
  if (output && pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = SpawnChild(argv, output ? fds[1] : -1, stderr_path);
  if (output) {
    ::close(fds[1]);
    if (pid > 0) {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) output->append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
  }
  return pid > 0 ? WaitExit(pid) : -1;
}

bool EnterPrivateNetwork(std::string* error) {
  static bool entered = false;
  if (entered) return true;
  if (unshare(CLONE_NEWNET) != 0) {
    if (error) *error = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno) + " (the lab needs root)";
    return false;
  }
  entered = true;
  return Ip({"link", "set", "lo", "up"}, error);
}

std::string LinkMac(const std::string& ns, const std::string& ifname) {
  std::vector<std::string> argv{"ip"};
  if (!ns.empty()) argv.insert(argv.end(), {"-n", ns});
  argv.insert(argv.end(), {"-o", "link", "show", "dev", ifname});
  std::string out;
  if (RunProgram(argv, &out) != 0) return {};
  const size_t at = out.find("link/ether ");
  return at == std::string::npos || out.size() < at + 28 ? std::string() : out.substr(at + 11, 17);
}

std::string SubnetAddress(int network, int host) {
  return "10.61." + std::to_string(network) + "." + std::to_string(host);
}

NetLab::NetLab() {
  const char* prefix = std::getenv("ORVANDEL_LAB_PREFIX");
  prefix_ = std::string(prefix && *prefix ? prefix : "orvlab") + "-" + std::to_string(getpid());
  char pattern[] = "/tmp/orvandel-lab-XXXXXX";
  if (mkdtemp(pattern)) temp_dir_ = pattern;
}

NetLab::~NetLab() {
  for (auto& net : networks_) Remove(*net);
  if (!temp_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(temp_dir_, ignored);
  }
}

std::string NetLab::TempPath(const std::string& name) const { return temp_dir_ + "/" + name; }

std::string NetLab::Unique(char role) {
  // Interface names hold at most 15 characters: role, pid in hex, counter.
  char buf[32];
  std::snprintf(buf, sizeof buf, "o%c%x%c%d", role, static_cast<unsigned>(getpid()), 'n', counter_);
  return buf;
}

NetLab::Network* NetLab::AddNetwork(const std::string& pc_address, const std::string& cam_address, int prefix,
                                    std::string* error) {
  if (!EnterPrivateNetwork(error)) return nullptr;
  ++counter_;
  auto net = std::make_unique<Network>();
  net->ns = prefix_ + "-cam" + std::to_string(counter_);
  net->pc_if = Unique('p');
  net->cam_if = Unique('c');
  const std::string& cam_if = net->cam_if;
  net->pc_address = pc_address;
  net->cam_address = cam_address;
  net->log_path = TempPath(net->ns + ".log");
  Network* raw = net.get();
  networks_.push_back(std::move(net));
  const std::string len = "/" + std::to_string(prefix);
  const std::string subnet = SubnetOf(pc_address, prefix);
  const bool ok = Ip({"netns", "add", raw->ns}, error) &&
                  Ip({"link", "add", raw->pc_if, "type", "veth", "peer", "name", cam_if, "netns", raw->ns}, error) &&
                  Ip({"addr", "add", pc_address + len, "dev", raw->pc_if}, error) &&
                  Ip({"link", "set", raw->pc_if, "up"}, error) &&
                  Ip({"-n", raw->ns, "link", "set", "lo", "up"}, error) &&
                  Ip({"-n", raw->ns, "addr", "add", cam_address + len, "dev", cam_if}, error) &&
                  Ip({"-n", raw->ns, "link", "set", cam_if, "up"}, error) &&
                  // Every address of the subnet is this namespace's own, except the PC's.
                  Ip({"-n", raw->ns, "route", "add", "local", subnet, "dev", "lo", "table", "local"}, error) &&
                  Ip({"-n", raw->ns, "route", "add", pc_address + "/32", "dev", cam_if, "table", "local"}, error);
  if (!ok) return nullptr;
  // Each camera's own MAC on the link (see the header).
  raw->pc_mac = LinkMac("", raw->pc_if);
  raw->cam_mac = LinkMac(raw->ns, cam_if);
  if (raw->pc_mac.empty() || raw->cam_mac.empty()) {
    if (error) *error = "no MAC for " + raw->pc_if + " or " + cam_if;
    return nullptr;
  }
  const std::string take_all = "table netdev lab { chain in { type filter hook ingress device " + cam_if +
                               " priority 0; meta pkttype other ether daddr set " + raw->cam_mac +
                               " meta pkttype set host; }; }";
  if (!Ip({"-n", raw->ns, "link", "set", cam_if, "promisc", "on"}, error) ||
      !Ip({"-n", raw->ns, "neigh", "replace", pc_address, "lladdr", raw->pc_mac, "dev", cam_if, "nud", "permanent"},
          error))
    return nullptr;
  if (RunInCameraNamespace(*raw, {"nft", take_all}) != 0 ||
      RunInCameraNamespace(*raw, {"sysctl", "-qw", "net.ipv4.conf." + cam_if + ".arp_announce=2"}) != 0) {
    if (error) *error = "cannot set up the link of " + raw->ns + " (nft, sysctl)";
    return nullptr;
  }
  return raw;
}

bool NetLab::StartCamsim(Network& net, const std::vector<std::string>& args, std::string* error, int ready_timeout_ms) {
  StopCamsim(net);
  std::vector<std::string> argv{"ip", "netns", "exec", net.ns, ORVANDEL_CAMSIM_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"--log", net.log_path, "--link", net.cam_if});
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  net.camsim = SpawnChild(argv, fds[1]);
  ::close(fds[1]);
  if (net.camsim < 0) {
    ::close(fds[0]);
    if (error) *error = "cannot start the simulator";
    return false;
  }
  std::string out;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ready_timeout_ms);
  bool ready = false;
  while (!ready && Clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    const int left =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (::poll(&p, 1, std::max(left, 1)) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;  // the simulator ended before it was ready
    out.append(buf, static_cast<size_t>(n));
    ready = out.rfind("ready", 0) == 0 && out.find('\n') != std::string::npos;
  }
  ::close(fds[0]);
  if (!ready) {
    if (error) *error = "the simulator did not get ready: " + out;
    StopCamsim(net);
  }
  return ready;
}

namespace {

void StopChild(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void NetLab::StopCamsim(Network& net) {
  StopChild(net.camsim);
  net.camsim = -1;
}

bool NetLab::StartInCameraNamespace(Network& net, const std::vector<std::string>& argv) {
  std::vector<std::string> full{"ip", "netns", "exec", net.ns};
  full.insert(full.end(), argv.begin(), argv.end());
  const pid_t pid = SpawnChild(full, -1);
  if (pid <= 0) return false;
  net.others.push_back(pid);
  return true;
}

int NetLab::RunInCameraNamespace(const Network& net, const std::vector<std::string>& argv) {
  std::vector<std::string> full{"ip", "netns", "exec", net.ns};
  full.insert(full.end(), argv.begin(), argv.end());
  return RunProgram(full);
}

void NetLab::Remove(Network& net) {
  StopCamsim(net);
  for (pid_t pid : net.others) StopChild(pid);
  net.others.clear();
  RunProgram({"ip", "link", "del", net.pc_if});
  RunProgram({"ip", "netns", "del", net.ns});
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> LogLines(const std::string& log_path, std::string_view prefix) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileText(log_path));
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  return lines;
}

bool WaitForLogLines(const std::string& log_path, std::string_view prefix, size_t count, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (LogLines(log_path, prefix).size() >= count) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string LogField(const std::string& line, const std::string& key) {
  const std::string needle = " " + key + "=";
  size_t pos = line.find(needle);
  if (pos == std::string::npos) return {};
  pos += needle.size();
  if (key == "head") return line.substr(pos);
  return line.substr(pos, line.find(' ', pos) - pos);
}

std::string Fnv1a64Hex(std::string_view bytes) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char ch : bytes) {
    h ^= ch;
    h *= 1099511628211ULL;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace orv::lab
