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
#include <sstream>

#include "Discover.h"
#include "discovery/Ipv4.h"
#include "discovery/WorkerPool.h"
#include "export/TextSafety.h"
#include "http/DeviceCommands.h"

namespace orv::cli {
namespace {

struct CommandOptions {
  int32_t kind = -1;
  std::string argument;  // firmware: the file; http: the path
  int32_t addressing_code = 0;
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

const char* Caption(int32_t kind) {
  switch (kind) {
    case CMD_FIRMWARE_UPDATE: return "Update the firmware of";
    case CMD_REBOOT: return "Reboot";
    case CMD_FACTORY_RESET: return "Reset to factory defaults";
    case CMD_SET_IP: return "Change the IP settings of";
    default: return "Send the HTTP command to";
  }
}

}  // namespace

bool IsDeviceCommand(const std::string& command) {
  return command == "reboot" || command == "reset" || command == "firmware" || command == "set-ip" ||
         command == "http";
}

std::string CommandResultText(bool http_command, int result) {
  if (!http_command) return result ? "Success" : "Fail";
  if (result == 0) return "Not Available";
  if (result == 1) return "FAIL";
  return "HTTP Status OK (" + std::to_string(result) + ")";
}

int DeviceCommandMain(const std::string& command, const std::vector<std::string>& args, std::istream& in,
                      std::ostream& out, std::ostream& err, bool interactive) {
  auto usage = [&](const std::string& message) {
    err << "orvandel-cli: " << message << "\n";
    return 2;
  };
  CommandOptions o;
  if (command == "reboot") o.kind = CMD_REBOOT;
  else if (command == "reset") o.kind = CMD_FACTORY_RESET;
  else if (command == "firmware") o.kind = CMD_FIRMWARE_UPDATE;
  else if (command == "set-ip") o.kind = CMD_SET_IP;
  else if (command == "http") o.kind = CMD_HTTP_COMMAND;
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
    } else if (o.kind == CMD_SET_IP && (a == "--dhcp" || a == "--apipa" || a == "--static")) {
      const int32_t code = a == "--dhcp" ? 2 : a == "--apipa" ? 4 : 1;
      if (o.addressing_code && o.addressing_code != code) return usage("choose one of --static, --dhcp, --apipa");
      o.addressing_code = code;
      if (code == 1) {
        if (!value(v) || !ParseHostAddress(v, o.address)) return usage("--static takes a dotted IPv4 address");
        o.have_address = true;
      }
    } else if (o.kind == CMD_SET_IP && (a == "--mask" || a == "--gateway")) {
      uint32_t& target = a == "--mask" ? o.mask : o.gateway;
      if (!value(v) || !ParseHostAddress(v, target)) return usage(a + " takes a dotted IPv4 address");
      (a == "--mask" ? o.have_mask : o.have_gateway) = true;
    } else if ((o.kind == CMD_FIRMWARE_UPDATE || o.kind == CMD_HTTP_COMMAND) && !have_argument &&
               (a.empty() || a[0] != '-' || o.kind == CMD_HTTP_COMMAND)) {
      o.argument = a;
      have_argument = true;
    } else {
      return usage("unknown option for " + command + ": " + a);
    }
  }
  if (o.select.empty()) return usage(command + " needs --select all|ADDR[,ADDR...]");
  if (o.kind == CMD_FIRMWARE_UPDATE && !have_argument) return usage("firmware needs a FILE");
  if (o.kind == CMD_HTTP_COMMAND && !have_argument) return usage("http needs a PATH");
  if (o.kind == CMD_SET_IP) {
    if (!o.addressing_code) return usage("set-ip needs --static ADDR --mask MASK --gateway GW, --dhcp or --apipa");
    if (o.addressing_code == 1 && !(o.have_address && o.have_mask && o.have_gateway))
      return usage("set-ip --static needs --mask and --gateway too");
    if (o.addressing_code != 1 && (o.have_mask || o.have_gateway))
      return usage("--mask and --gateway go with --static only");
  }
  if (!o.yes && !interactive) return usage("not on a terminal: add --yes to act without confirmation");

  // The image is read whole before anything goes on the network; every job shares it.
  std::vector<uint8_t> firmware;
  if (o.kind == CMD_FIRMWARE_UPDATE) {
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
  for (size_t k = 0; k < selected.size(); ++k) {
    auto job = std::make_unique<CommandJob>();
    job->window = &receiver;
    job->message = kMsgCommandResult;
    job->kind = o.kind;
    job->camera = selected[k];
    if (o.kind == CMD_FIRMWARE_UPDATE) {
      job->data = firmware.data();
      job->data_length = static_cast<int32_t>(firmware.size());
    } else if (o.kind == CMD_HTTP_COMMAND) {
      job->data = o.argument.c_str();
      job->data_length = static_cast<int32_t>(o.argument.size());
      logs.push_back(std::make_unique<LogCollector>());
      job->log_window = logs.back().get();
    } else if (o.kind == CMD_SET_IP) {
      job->addressing_code = o.addressing_code;
      job->new_address = HostToNet(o.address + static_cast<uint32_t>(k));  // wraps at 2^32
      job->new_mask = HostToNet(o.mask);
      job->new_gateway = HostToNet(o.gateway);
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
    const bool ok = o.kind == CMD_HTTP_COMMAND ? result == 200 : result != 0;
    all_ok = all_ok && ok;
    out << addresses[k] << "\t" << CommandResultText(o.kind == CMD_HTTP_COMMAND, result) << "\n";
  }
  return all_ok ? 0 : 1;
}

}  // namespace orv::cli
