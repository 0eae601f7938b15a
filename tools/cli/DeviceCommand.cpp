#include "DeviceCommand.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "Discover.h"
#include "discovery/Ipv4.h"
#include "discovery/WorkerPool.h"
#include "export/TextSafety.h"
#include "http/DeviceCommands.h"

namespace orv::cli {
namespace {

struct CommandOptions {
  CommandKind kind = CommandKind::Reboot;
  std::string argument;  // firmware: the file; http: the path
  std::optional<Addressing> addressing;
  uint32_t address = 0;  // host order
  uint32_t mask = 0;
  uint32_t gateway = 0;
  bool have_address = false, have_mask = false, have_gateway = false;
  std::string select;
  bool yes = false;
  DiscoveryOptions discovery;
};

bool ParseHostAddress(const std::string& text, uint32_t& host) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  host = NetToHost(a.s_addr);
  return true;
}

// The whole of a regular, non-empty file that fits a job's 32-bit length.
bool ReadFirmwareFile(const std::string& path, std::vector<uint8_t>& data) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= 0x7fffffff;
  if (ok) {
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (ok && got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;  // shorter than its reported length, or unreadable
      else got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!ok) data.clear();
  return ok;
}

// Collects the results of one batch; the calls come from the pool's workers.
class BatchReceiver : public CommandReceiver {
 public:
  void CommandStarted(CameraRecord*) override {}
  void CommandFinished(CameraRecord* camera, int result) override {
    std::lock_guard<std::mutex> lock(lock_);
    results_[camera] = result;
    done_.notify_all();
  }
  std::map<CameraRecord*, int> WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(lock_);
    done_.wait(lock, [&] { return results_.size() >= count; });
    return results_;
  }

 private:
  std::mutex lock_;
  std::condition_variable done_;
  std::map<CameraRecord*, int> results_;
};

class LogCollector : public CommandLogReceiver {
 public:
  void CommandLog(std::string log) override {
    std::lock_guard<std::mutex> lock(lock_);
    log_ += log;
  }
  std::string Text() {
    std::lock_guard<std::mutex> lock(lock_);
    return log_;
  }

 private:
  std::mutex lock_;
  std::string log_;
};

const char* Caption(CommandKind kind) {
  switch (kind) {
    case CommandKind::FirmwareUpdate: return "Update the firmware of";
    case CommandKind::Reboot: return "Reboot";
    case CommandKind::FactoryReset: return "Reset to factory defaults";
    case CommandKind::SetIp: return "Change the IP settings of";
    case CommandKind::HttpCommand: break;
  }
  return "Send the HTTP command to";
}

}  // namespace

bool IsDeviceCommand(const std::string& command) {
  return command == "reboot" || command == "reset" || command == "firmware" || command == "set-ip" ||
         command == "http";
}

int DeviceCommandMain(const std::string& command, const std::vector<std::string>& args, std::istream& in,
                      std::ostream& out, std::ostream& err, bool interactive) {
  auto usage = [&](const std::string& message) {
    err << "orvandel-cli: " << message << "\n";
    return 2;
  };
  CommandOptions o;
  if (command == "reboot") o.kind = CommandKind::Reboot;
  else if (command == "reset") o.kind = CommandKind::FactoryReset;
  else if (command == "firmware") o.kind = CommandKind::FirmwareUpdate;
  else if (command == "set-ip") o.kind = CommandKind::SetIp;
  else if (command == "http") o.kind = CommandKind::HttpCommand;
  else return usage("unknown command: " + command);

  bool have_argument = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool matched = false;
    std::string error;
    if (!ParseDiscoveryOption(args, i, o.discovery, matched, error)) return usage(error);
    if (matched) continue;
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--yes") {
      o.yes = true;
    } else if (a == "--select") {
      if (!value(o.select) || o.select.empty()) return usage("--select takes all or ADDR[,ADDR...]");
    } else if (o.kind == CommandKind::SetIp && (a == "--dhcp" || a == "--apipa" || a == "--static")) {
      const Addressing addressing = a == "--dhcp" ? Addressing::Dhcp : a == "--apipa" ? Addressing::Apipa : Addressing::Static;
      if (o.addressing && o.addressing != addressing) return usage("choose one of --static, --dhcp, --apipa");
      o.addressing = addressing;
      if (addressing == Addressing::Static) {
        if (!value(v) || !ParseHostAddress(v, o.address)) return usage("--static takes a dotted IPv4 address");
        o.have_address = true;
      }
    } else if (o.kind == CommandKind::SetIp && (a == "--mask" || a == "--gateway")) {
      uint32_t& target = a == "--mask" ? o.mask : o.gateway;
      if (!value(v) || !ParseHostAddress(v, target)) return usage(a + " takes a dotted IPv4 address");
      (a == "--mask" ? o.have_mask : o.have_gateway) = true;
    } else if ((o.kind == CommandKind::FirmwareUpdate || o.kind == CommandKind::HttpCommand) && !have_argument &&
               (a.empty() || a[0] != '-' || o.kind == CommandKind::HttpCommand)) {
      o.argument = a;
      have_argument = true;
    } else {
      return usage("unknown option for " + command + ": " + a);
    }
  }
  if (o.select.empty()) return usage(command + " needs --select all|ADDR[,ADDR...]");
  if (o.kind == CommandKind::FirmwareUpdate && !have_argument) return usage("firmware needs a FILE");
  if (o.kind == CommandKind::HttpCommand && !have_argument) return usage("http needs a PATH");
  if (o.kind == CommandKind::SetIp) {
    if (!o.addressing) return usage("set-ip needs --static ADDR --mask MASK --gateway GW, --dhcp or --apipa");
    if (o.addressing == Addressing::Static && !(o.have_address && o.have_mask && o.have_gateway))
      return usage("set-ip --static needs --mask and --gateway too");
    if (o.addressing != Addressing::Static && (o.have_mask || o.have_gateway))
      return usage("--mask and --gateway go with --static only");
  }
  if (!o.yes && !interactive) return usage("not on a terminal: add --yes to act without confirmation");

  // The image is read whole before anything goes on the network; every job shares it.
  std::vector<uint8_t> firmware;
  if (o.kind == CommandKind::FirmwareUpdate) {
    if (!ReadFirmwareFile(o.argument, firmware)) return usage("Could not read firmware file: " + o.argument);
  }

  std::string error;
  auto records = RunCliDiscovery(o.discovery, err, error);
  if (!records) return usage(error);

  std::vector<CameraRecord*> selected;
  if (o.select == "all") {
    // A camera whose reply named an address other than its sender's, or one that is never
    // contacted, is left out: it gets a request only when the user names its address.
    for (auto& r : *records) {
      if (r->address_trust == ADDRESS_CONFIRMED)
        selected.push_back(r.get());
      else
        err << "not selected: " << EscapeForTerminal(r->ip_address) << " (" << AddressCheckText(r->address_trust)
            << ", the reply came from " << EscapeForTerminal(r->reply_source) << ")\n";
    }
  } else {
    std::stringstream list(o.select);
    std::string address;
    while (std::getline(list, address, ',')) {
      bool found = false;
      for (auto& r : *records) {
        if (address == r->ip_address) {
          if (std::find(selected.begin(), selected.end(), r.get()) == selected.end()) selected.push_back(r.get());
          found = true;
        }
      }
      if (!found) return usage("no camera found at " + address);
    }
    // In list order, as the app's selection is.
    std::vector<CameraRecord*> ordered;
    for (auto& r : *records)
      if (std::find(selected.begin(), selected.end(), r.get()) != selected.end()) ordered.push_back(r.get());
    selected.swap(ordered);
  }
  if (selected.empty()) return usage("no camera found");

  if (!o.yes) {
    err << Caption(o.kind) << " " << selected.size() << (selected.size() == 1 ? " camera" : " cameras")
        << "? [y/N] " << std::flush;
    std::string answer;
    std::getline(in, answer);
    if (answer != "y" && answer != "Y" && answer != "yes") return usage("cancelled; nothing was sent");
  }

  std::vector<std::string> addresses;
  for (CameraRecord* c : selected) addresses.emplace_back(c->ip_address);
  BatchReceiver receiver;
  std::vector<std::unique_ptr<LogCollector>> logs;
  WorkerPool pool;
  if (!pool.StartPool()) return usage("the command threads could not be started");
  CommandBatch batch;
  batch.kind = o.kind;
  batch.receiver = &receiver;
  if (o.kind == CommandKind::FirmwareUpdate) {
    batch.data = firmware.data();
    batch.data_length = static_cast<int32_t>(firmware.size());
  } else if (o.kind == CommandKind::HttpCommand) {
    batch.data = o.argument.c_str();
    batch.data_length = static_cast<int32_t>(o.argument.size());
  } else if (o.kind == CommandKind::SetIp) {
    batch.addressing = *o.addressing;
    batch.first_address = o.address;
    batch.mask = HostToNet(o.mask);
    batch.gateway = HostToNet(o.gateway);
  }
  for (std::unique_ptr<CommandJob>& job : MakeCommandJobs(selected, batch)) {
    if (o.kind == CommandKind::HttpCommand) {
      // A log of its own per camera, so that the logs print in selection order.
      logs.push_back(std::make_unique<LogCollector>());
      job->log_receiver = logs.back().get();
    }
    pool.QueueJob(&RunCommandJob, std::move(job));
  }
  const auto results = receiver.WaitFor(selected.size());
  pool.StopPool();

  // The answers are the cameras' own bytes: on a terminal their control characters are
  // shown escaped, so that no answer can clear the screen or retitle the window.
  const bool terminal = &out == &std::cout && ::isatty(STDOUT_FILENO) == 1;
  for (auto& log : logs) out << (terminal ? EscapeForTerminal(log->Text(), true) : log->Text());
  bool all_ok = true;
  for (size_t k = 0; k < selected.size(); ++k) {
    const int result = results.at(selected[k]);
    all_ok = all_ok && CommandSucceeded(o.kind, result);
    out << addresses[k] << "\t" << ResultText(o.kind, result) << "\n";
  }
  return all_ok ? 0 : 1;
}

}  // namespace orv::cli
