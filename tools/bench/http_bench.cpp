// orvandel-bench-http: unicast discovery over address ranges, full discovery of many
// cameras and a firmware upload to many cameras at once, against simulated cameras; and,
// for comparison, nmap's TCP connect scan of the same ranges. Builds its own camera network
// inside the namespace it runs in: start it as root under `unshare --net` only (README.md).
//
// Each measurement runs in a child process of its own, so that its peak memory is its own.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LabCameras.h"
#include "NetLab.h"
#include "ProcStatus.h"
#include "base/Ipv4.h"
#include "base/WorkerPool.h"
#include "discovery/DiscoveryEngine.h"
#include "model/DeviceCredentials.h"
#include "ops/BatchRun.h"
#include "ops/CameraSession.h"
#include "ops/DeviceCommands.h"
#include "ops/DeviceQueries.h"

namespace {

using Clock = std::chrono::steady_clock;

using orv::bench::StatusValue;

// Samples the thread count while a measurement runs.
class ThreadSampler {
 public:
  ThreadSampler()
      : thread_([this] {
          while (!stop_) {
            peak_ = std::max(peak_.load(), StatusValue("Threads:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  long Stop() {
    stop_ = true;
    thread_.join();
    return peak_ - 1;  // not counting the sampler
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> peak_{0};
  std::thread thread_;
};

class Receiver : public orv::DiscoveryReceiver {
 public:
  bool IsNewCamera(const orv::CameraRecord&) override { return true; }
  orv::CameraId DeliverCamera(orv::CameraRecordPtr record) override {
    std::lock_guard<std::mutex> lock(lock_);
    records_.push_back(std::move(record));
    return records_.size();  // places from 1
  }
  void CameraUpdated(const orv::CameraUpdate& update) override {
    std::lock_guard<std::mutex> lock(lock_);
    if (update.id >= 1 && update.id <= records_.size()) orv::ApplyCameraUpdate(*records_[update.id - 1], update);
    ++updated;
  }
  void PassStarted(int) override {}
  size_t Count() {
    std::lock_guard<std::mutex> lock(lock_);
    return records_.size();
  }
  size_t WithFirmware() {
    std::lock_guard<std::mutex> lock(lock_);
    return static_cast<size_t>(std::count_if(records_.begin(), records_.end(), [](const orv::CameraRecordPtr& r) {
      return r->firmware_version != "Not Available" && !r->firmware_version.empty();
    }));
  }
  std::vector<orv::CameraRecord*> Records() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<orv::CameraRecord*> out;
    for (auto& r : records_) out.push_back(r.get());
    return out;
  }
  std::atomic<int> updated{0};

 private:
  std::mutex lock_;
  std::vector<orv::CameraRecordPtr> records_;
};

// Counts the uploads that succeeded, on the batch's workers.
class Results : public orv::BatchObserver {
 public:
  void CameraResult(size_t, orv::CameraRecord*, orv::CommandResult result, const std::string&) override {
    ok_ += result == orv::CommandResult::kSuccess ? 1 : 0;
  }
  int Succeeded() const { return ok_; }

 private:
  std::atomic<int> ok_{0};
};

// The PC at 10.71.0.1/24, `cameras` cameras from 10.71.0.10 on (port 80). The camera
// namespace holds every address of 10.71.0.0/16 (10.71.1.0 and above are routed to it from
// the PC): with `silent`, the addresses without a camera drop every TCP segment, as an empty
// address does; otherwise they reset the connection.
orv::lab::NetLab::Network* UnicastLab(orv::lab::NetLab& lab, int cameras, bool silent) {
  std::string error;
  auto* net = lab.AddNetwork("10.71.0.1", "10.71.0.2", 24, &error);
  const std::string last_camera = orv::FormatDottedHost(orv::ParseDottedHost("10.71.0.10") + cameras - 1);
  bool ok = net && orv::lab::RunProgram({"ip", "route", "add", "10.71.0.0/16", "via", "10.71.0.2"}) == 0 &&
            lab.RunInCameraNamespace(*net, {"ip", "route", "add", "local", "10.71.0.0/16", "dev", "lo"}) == 0;
  if (ok && silent) {
    ok = lab.RunInCameraNamespace(*net, {"nft", "add", "table", "ip", "bench"}) == 0 &&
         lab.RunInCameraNamespace(
             *net, {"nft", "add", "chain", "ip", "bench", "in", "{ type filter hook input priority 0; }"}) == 0 &&
         lab.RunInCameraNamespace(*net, {"nft", "add", "rule", "ip", "bench", "in", "ip", "daddr",
                                         "!=", "10.71.0.10-" + last_camera, "meta", "l4proto", "tcp", "drop"}) == 0;
    if (!ok) error = "nft in the camera namespace failed";
  }
  if (!ok || !orv::lab::ServeCameras(lab, *net, {}, &error,
                                     {"--generate", std::to_string(cameras), "--base", "10.71.0.10", "--mask",
                                      "255.255.240.0", "--all", "port=80"})) {
    std::cerr << "lab: " << error << "\n";
    return nullptr;
  }
  return net;
}

void Print(const std::string& what, double ms, const std::string& result, long threads) {
  std::printf("%-44s %10.1f %-26s %9ld %7ld\n", what.c_str(), ms, result.c_str(), StatusValue("VmHWM:"), threads);
}

// What a unicast row names: the range, its cameras and how empty addresses behave.
std::string RangeText(const std::string& to, int cameras, bool silent) {
  return "10.71.0.0-" + to + ", " + std::to_string(cameras) + " cam, " + (silent ? "silent" : "reset");
}

int RunUnicast(const std::string& to, int cameras, bool silent) {
  orv::lab::NetLab lab;
  if (!UnicastLab(lab, cameras, silent)) return 1;
  Receiver receiver;
  ThreadSampler sampler;
  const auto start = Clock::now();
  {
    orv::CameraSession session;
    orv::DiscoveryEngine& engine = session.Engine();
    if (!engine.StartDiscovery(1, orv::ParseDottedHost("10.71.0.0"), orv::ParseDottedHost(to), 0, 1, &receiver))
      return 1;
    while (engine.IsDiscoveryBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    engine.StopDiscovery();
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const long threads = sampler.Stop();
  Print("unicast " + RangeText(to, cameras, silent), ms, std::to_string(receiver.Count()) + " cameras", threads);
  return 0;
}

// nmap's TCP connect scan of the same range in the same lab; skipped (exit 3) without nmap.
int RunNmap(const std::string& to, int cameras, bool silent) {
  if (orv::lab::RunProgram({"nmap", "--version"}) != 0) return 3;
  orv::lab::NetLab lab;
  if (!UnicastLab(lab, cameras, silent)) return 1;
  const auto start = Clock::now();
  std::string out;
  // nmap writes ranges per octet: 10.71.0.0-10.71.10.255 is 10.71.0-10.0-255.
  const std::string third = to.substr(6, to.rfind('.') - 6);
  const std::string target = third == "0" ? "10.71.0.0-255" : "10.71.0-" + third + ".0-255";
  const int rc = orv::lab::RunProgram(
      {"nmap", "-sT", "-p80", "-n", "-Pn", "-T5", "--min-parallelism", "128", "--open", "-oG", "-", target}, &out,
      "/dev/null");
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  size_t open = 0;
  for (size_t p = out.find("80/open"); p != std::string::npos; p = out.find("80/open", p + 1)) ++open;
  if (rc != 0) return 1;
  std::printf("%-44s %10.1f %-26s %9s %7s\n", ("nmap " + RangeText(to, cameras, silent)).c_str(), ms,
              (std::to_string(open) + " open").c_str(), "-", "-");
  return 0;
}

int RunFull(int cameras) {
  orv::lab::NetLab lab;
  std::string error;
  auto* net = orv::lab::StartCameras(lab, {"10.72.0.1", "10.72.0.2", 16}, {}, &error,
                                     {"--generate", std::to_string(cameras), "--base", "10.72.1.1", "--mask",
                                      "255.255.0.0", "--gateway", "10.72.0.1"});
  if (!net) {
    std::cerr << "lab: " << error << "\n";
    return 1;
  }
  Receiver receiver;
  ThreadSampler sampler;
  const auto start = Clock::now();
  {
    orv::CameraSession session;
    orv::DiscoveryEngine& engine = session.Engine();
    if (!engine.StartDiscovery(0, 0, 0, 1, 1, &receiver)) return 1;
    while (engine.IsDiscoveryBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    engine.StopDiscovery();
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const long threads = sampler.Stop();
  Print("full discovery, " + std::to_string(cameras) + " cameras", ms,
        std::to_string(receiver.Count()) + " found, " + std::to_string(receiver.WithFirmware()) + " with fw", threads);
  return 0;
}

int RunFirmware(int cameras, size_t mib) {
  orv::lab::NetLab lab;
  if (!UnicastLab(lab, cameras, false)) return 1;
  Receiver receiver;
  orv::CameraSession session;
  {
    orv::DiscoveryEngine& engine = session.Engine();
    if (!engine.StartDiscovery(0, 0, 0, 0, 1, &receiver)) return 1;
    while (engine.IsDiscoveryBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    engine.StopDiscovery();
  }
  orv::BatchPlan plan;
  plan.kind = orv::CommandKind::FirmwareUpdate;
  plan.firmware.resize(mib * 1024 * 1024);
  for (size_t i = 0; i < plan.firmware.size(); ++i) plan.firmware[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  Results results;
  ThreadSampler sampler;
  const auto start = Clock::now();
  const auto records = receiver.Records();
  orv::BatchRun run(session, std::move(plan), &results);
  if (!run.Start(records)) return 1;
  run.Wait();
  const int ok = results.Succeeded();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const long threads = sampler.Stop();
  Print("firmware " + std::to_string(mib) + " MiB to " + std::to_string(records.size()) + " cameras", ms,
        std::to_string(ok) + " succeeded", threads);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The simulator and the engine share one account, from the environment: every session
  // (each measurement's own) starts from it.
  ::setenv("ORVANDEL_USER", "benchu", 1);
  ::setenv("ORVANDEL_PASSWORD", "benchp", 1);
  if (args.size() >= 2 && args[0] == "--one") {
    const std::string& what = args[1];
    const std::string arg = args.size() > 2 ? args[2] : "";
    const int cameras = args.size() > 3 ? std::stoi(args[3]) : 20;
    const bool silent = args.size() <= 4 || args[4] != "reset";
    if (what == "unicast") return RunUnicast(arg, cameras, silent);
    if (what == "nmap") return RunNmap(arg, cameras, silent);
    if (what == "full") return RunFull(std::stoi(arg));
    if (what == "firmware") return RunFirmware(20, static_cast<size_t>(std::stoi(arg)));
    return 2;
  }
  // Empty addresses of the unicast ranges: silent (they drop what they get, the default)
  // or reset (they refuse the connection).
  std::string empty = "silent";
  bool only_ranges = false;
  std::vector<std::string> full_counts{"1000"};
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--empty" && i + 1 < args.size() && (args[i + 1] == "silent" || args[i + 1] == "reset")) {
      empty = args[++i];
    } else if (args[i] == "--ranges") {
      only_ranges = true;
    } else if (args[i] == "--full" && i + 1 < args.size() &&
               args[i + 1].find_first_not_of("0123456789,") == std::string::npos) {
      full_counts.clear();
      const std::string& list = args[++i];
      for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at) full_counts.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else {
      std::cout << "usage: orvandel-bench-http [--empty silent|reset] [--ranges] [--full N,N...]   (as root, "
                   "inside `unshare --net` only)\n";
      return args[i] == "--help" ? 0 : 2;
    }
  }
  if (getuid() != 0) {
    std::cerr << "orvandel-bench-http: needs root inside `unshare --net` (it builds a veth lab)\n";
    return 2;
  }
  std::printf("%-44s %10s %-26s %9s %7s\n", "measurement", "wall(ms)", "result", "VmHWM(kB)", "threads");
  std::fflush(stdout);
  std::vector<std::vector<std::string>> runs = {{"unicast", "10.71.0.255", "20", empty},
                                                {"nmap", "10.71.0.255", "20", empty},
                                                {"unicast", "10.71.10.255", "256", empty},
                                                {"nmap", "10.71.10.255", "256", empty},
                                                // a /16, routed (nmap would take minutes)
                                                {"unicast", "10.71.255.255", "256", empty}};
  if (!only_ranges) {
    for (const std::string& count : full_counts) runs.push_back({"full", count});
    runs.push_back({"firmware", "32"});
  }
  for (const auto& run : runs) {
    std::vector<std::string> child{"/proc/self/exe", "--one"};
    child.insert(child.end(), run.begin(), run.end());
    std::string line;
    const int rc = orv::lab::RunProgram(child, &line);
    std::fputs(line.c_str(), stdout);
    if (rc == 3)
      std::printf("%s %s: nmap is not installed (scripts/deps/bench.txt)\n", run[0].c_str(), run[1].c_str());
    else if (rc != 0)
      std::printf("%s %s: failed (%d)\n", run[0].c_str(), run[1].c_str(), rc);
    std::fflush(stdout);
  }
  return 0;
}
