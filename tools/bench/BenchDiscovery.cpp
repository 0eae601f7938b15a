// orvandel-bench-discovery: how fast and how completely the discovery engine takes the
// replies of many cameras that all answer at once. Builds its own camera network (a veth
// pair and a camera namespace running the simulator) inside the network namespace it runs
// in: start it under `unshare --net` (see README.md), never in the machine's own namespace.
//
// Each measurement runs in a child process of its own, so that its peak memory is its own.
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LabCameras.h"
#include "NetLab.h"
#include "ProcStatus.h"
#include "discovery/DiscoveryEngine.h"
#include "model/CameraIndex.h"
#include "ops/CameraSession.h"
#include "ops/DeviceQueries.h"

namespace {

using Clock = std::chrono::steady_clock;

// How the discovery socket's receive buffer is obtained.
enum class BufferMode {
  kEngine,        // as the engine asks, with this process's rights (root: 8 MiB forced)
  kUnprivileged,  // as a normal user gets it on a stock system: capped at rmem_max
  kSystemDefault  // no request at all: net.core.rmem_default
};

const char* ModeName(BufferMode m) {
  switch (m) {
    case BufferMode::kEngine:
      return "engine";
    case BufferMode::kUnprivileged:
      return "user";
    case BufferMode::kSystemDefault:
      return "default";
  }
  return "?";
}

class BenchReceiver : public orv::DiscoveryReceiver {
 public:
  // The receivers' own duplicate check (the CLI's and the main window's): a hashed index
  // of the identities delivered, under the receiver's lock.
  bool IsNewCamera(const orv::CameraRecord& record) override {
    std::lock_guard<std::mutex> lock(lock_);
    return seen_.Add(record);
  }
  orv::CameraId DeliverCamera(orv::CameraRecordPtr) override {  // only counted
    last_delivery_ = Clock::now().time_since_epoch().count();
    return ++delivered_;
  }
  void CameraUpdated(const orv::CameraUpdate&) override {}
  void PassStarted(int pass) override {
    if (pass == 2) first_pass_ = delivered_.load();
  }
  // The cameras delivered in the first pass (all of them when there was one pass).
  size_t FirstPass() const { return first_pass_ ? first_pass_.load() : delivered_.load(); }
  std::atomic<int64_t> last_delivery_{0};
  std::atomic<size_t> delivered_{0};
  std::atomic<size_t> first_pass_{0};

 private:
  std::mutex lock_;
  orv::CameraIndex seen_;
};

using orv::bench::StatusValue;

// "Udp: InDatagrams ... RcvbufErrors" of the namespace /proc/net/snmp describes.
std::pair<long, long> UdpCounters(const std::string& snmp) {
  std::istringstream in(snmp);
  std::string header, values, line;
  while (std::getline(in, line))
    if (line.rfind("Udp: ", 0) == 0) {
      if (header.empty())
        header = line;
      else
        values = line;
    }
  std::istringstream h(header), v(values);
  std::string name, value;
  long in_datagrams = -1, rcvbuf_errors = -1;
  while (h >> name && v >> value) {
    if (name == "InDatagrams") in_datagrams = std::atol(value.c_str());
    if (name == "RcvbufErrors") rcvbuf_errors = std::atol(value.c_str());
  }
  return {in_datagrams, rcvbuf_errors};
}

// The receive-buffer policy of this process, applied by the setsockopt below.
BufferMode g_mode = BufferMode::kEngine;
int g_user_cap = 212992;  // Debian's net.core.rmem_max

}  // namespace

// Stands in for the C library's setsockopt in this program (the engine is linked in
// statically), so that a run can get the receive buffer an unprivileged process gets on a
// stock system whatever this host's limits are: SO_RCVBUFFORCE refused, SO_RCVBUF capped at
// rmem_max (the kernel then doubles it, as it does for any request).
extern "C" int setsockopt(int fd, int level, int name, const void* value, socklen_t length) {
  if (level == SOL_SOCKET && g_mode != BufferMode::kEngine && (name == SO_RCVBUF || name == SO_RCVBUFFORCE)) {
    if (name == SO_RCVBUFFORCE || g_mode == BufferMode::kSystemDefault) {
      errno = EPERM;
      return -1;
    }
    int capped = std::min(*static_cast<const int*>(value), g_user_cap);
    return static_cast<int>(syscall(SYS_setsockopt, fd, level, name, &capped, sizeof capped));
  }
  return static_cast<int>(syscall(SYS_setsockopt, fd, level, name, value, length));
}

namespace {

// One measurement; prints one result line. Runs in a child process.
int RunOne(int cameras, int retry, BufferMode mode, int user_cap) {
  g_user_cap = user_cap;
  orv::lab::NetLab lab;
  std::string error;
  // A /16 holds 5000 cameras; the camera namespace serves the whole subnet.
  auto* net = orv::lab::StartCameras(lab, {"10.70.0.1", "10.70.0.2", 16}, {}, &error,
                                     {"--generate", std::to_string(cameras), "--base", "10.70.1.1", "--mask",
                                      "255.255.0.0", "--gateway", "10.70.0.1"});
  if (!net) {
    std::cerr << "lab: " << error << "\n";
    return 1;
  }
  BenchReceiver receiver;
  orv::DiscoveryStats stats;
  double to_last_ms = 0, total_ms = 0;
  long peak_threads = 0;
  bool started = false;
  g_mode = mode;
  std::thread runner([&] {
    orv::CameraSession session;
    orv::DiscoveryEngine& engine = session.Engine();
    const auto start = Clock::now();
    if (!engine.StartDiscovery(0, 0, 0, 0, retry, &receiver)) return;
    started = true;
    while (engine.IsDiscoveryBusy()) {
      peak_threads = std::max(peak_threads, StatusValue("Threads:"));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto end = Clock::now();
    engine.StopDiscovery();
    stats = engine.Stats();
    total_ms = std::chrono::duration<double, std::milli>(end - start).count();
    const int64_t last = receiver.last_delivery_;
    if (last)
      to_last_ms = std::chrono::duration<double, std::milli>(Clock::time_point(Clock::duration(last)) - start).count();
  });
  runner.join();
  if (!started) {
    std::cerr << "the discovery could not start\n";
    return 1;
  }
  std::string pc_snmp, cam_snmp;
  orv::lab::RunProgram({"cat", "/proc/net/snmp"}, &pc_snmp);
  const auto [in_datagrams, rcvbuf_errors] = UdpCounters(pc_snmp);
  const long sent = static_cast<long>(cameras) * retry;
  std::printf("%7d %5d %-8s %d x %7d %10.1f %9.1f %8zu %7zu %7ld %8ld %8ld %9ld %7ld\n", cameras, retry, ModeName(mode),
              stats.receive_sockets, stats.receive_buffer_bytes, to_last_ms, total_ms, receiver.delivered_.load(),
              static_cast<size_t>(cameras) - receiver.FirstPass(), sent - static_cast<long>(stats.replies_accepted),
              sent - in_datagrams - rcvbuf_errors, rcvbuf_errors, StatusValue("VmHWM:"), peak_threads);
  return 0;
}

// Processes that keep the CPUs busy while a measurement runs, as other work on an
// administrator's desktop does. Each spins at normal priority and ends by itself after
// `limit_s` seconds at the latest (alarm), if it is not stopped before.
class BusyLoad {
 public:
  BusyLoad(int count, int limit_s) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        alarm(static_cast<unsigned>(limit_s));
        volatile uint64_t spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyLoad() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;

 private:
  std::vector<pid_t> pids_;
};

void PrintUsage() {
  std::cout << "usage: orvandel-bench-discovery [--counts 10,100,1000,5000] [--retry 1,2]\n"
               "                                [--modes engine,user,default] [--user-cap BYTES]\n"
               "                                [--busy N] [--busy-limit SECONDS]\n"
               "Run it as root inside `unshare --net` only.\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<int> counts{10, 100, 1000, 5000}, retries{1, 2};
  int user_cap = 212992;
  int busy = 0, busy_limit = 60;
  std::vector<BufferMode> modes{BufferMode::kEngine, BufferMode::kUnprivileged, BufferMode::kSystemDefault};
  auto list = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(item);
    return out;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--one" && i + 3 < args.size()) {
      // Internal: one measurement in this (child) process.
      const std::string m = args[i + 3];
      const BufferMode mode = m == "user"      ? BufferMode::kUnprivileged
                              : m == "default" ? BufferMode::kSystemDefault
                                               : BufferMode::kEngine;
      return RunOne(std::stoi(args[i + 1]), std::stoi(args[i + 2]), mode,
                    i + 4 < args.size() ? std::stoi(args[i + 4]) : 212992);
    }
    if (i + 1 >= args.size()) {
      PrintUsage();
      return args[i] == "--help" ? 0 : 2;
    }
    if (args[i] == "--counts") {
      counts.clear();
      for (const auto& c : list(args[++i])) counts.push_back(std::stoi(c));
    } else if (args[i] == "--retry") {
      retries.clear();
      for (const auto& r : list(args[++i])) retries.push_back(std::stoi(r));
    } else if (args[i] == "--busy") {
      busy = std::clamp(std::stoi(args[++i]), 0, 16);
    } else if (args[i] == "--busy-limit") {
      busy_limit = std::clamp(std::stoi(args[++i]), 1, 600);
    } else if (args[i] == "--user-cap") {
      user_cap = std::stoi(args[++i]);
    } else if (args[i] == "--modes") {
      modes.clear();
      for (const auto& m : list(args[++i]))
        modes.push_back(m == "user"      ? BufferMode::kUnprivileged
                        : m == "default" ? BufferMode::kSystemDefault
                                         : BufferMode::kEngine);
    } else {
      PrintUsage();
      return 2;
    }
  }
  if (getuid() != 0) {
    std::cerr << "orvandel-bench-discovery: needs root inside `unshare --net` (it builds a veth lab)\n";
    return 2;
  }
  if (busy > 0) std::printf("# %d busy processes compete for the CPUs during each measurement\n", busy);
  std::printf(
      "cameras retry rcvbuf     rcvbuf(B) tolast(ms)  total(ms)    found   lost1    lost  transit   rcvbuf  "
      "VmHWM(kB) threads\n");
  std::fflush(stdout);
  for (int count : counts)
    for (int retry : retries)
      for (BufferMode mode : modes) {
        std::string line;
        BusyLoad load(busy, busy_limit);
        const int rc = orv::lab::RunProgram({"/proc/self/exe", "--one", std::to_string(count), std::to_string(retry),
                                             ModeName(mode), std::to_string(user_cap)},
                                            &line);
        std::fputs(line.c_str(), stdout);
        if (rc != 0) std::printf("%7d %5d %-8s failed (%d)\n", count, retry, ModeName(mode), rc);
        std::fflush(stdout);
      }
  return 0;
}
