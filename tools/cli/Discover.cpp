#include "Discover.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "CliReceiver.h"
#include "Netrc.h"
#include "discovery/DiscoveryEngine.h"
#include "discovery/Ipv4.h"
#include "http/DeviceQueries.h"

namespace orv::cli {
namespace {

bool ParseRetry(const std::string& text, int& value) {
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoi(text);
  return value >= 1 && value <= 99;
}

bool ParseAddress(const std::string& text, uint32_t& host) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  host = NetToHost(a.s_addr);
  return true;
}

}  // namespace

bool ParseDiscoveryOption(const std::vector<std::string>& args, size_t& i, DiscoveryOptions& options,
                          bool& matched, std::string& error) {
  matched = true;
  const std::string& a = args[i];
  auto value = [&](std::string& out) {
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return false;
    }
    out = args[++i];
    return true;
  };
  if (a == "--full") {
    options.full = true;
  } else if (a == "--tsv") {
    options.format = OutputFormat::kTsv;
  } else if (a == "--json") {
    options.format = OutputFormat::kJson;
  } else if (a == "--retry") {
    std::string v;
    if (!value(v)) return false;
    if (!ParseRetry(v, options.retry)) {
      error = "--retry takes a whole number from 1 to 99";
      return false;
    }
  } else if (a == "--range") {
    std::string v;
    if (!value(v)) return false;
    const size_t dash = v.find('-');
    if (dash == std::string::npos || !ParseAddress(v.substr(0, dash), options.range_start) ||
        !ParseAddress(v.substr(dash + 1), options.range_end)) {
      error = "--range takes FROM-TO, two dotted IPv4 addresses";
      return false;
    }
    options.unicast = true;
  } else if (a == "--netrc") {
    options.netrc_file = DefaultNetrcPath();
    if (options.netrc_file.empty()) {
      error = "--netrc needs HOME to be set (or use --netrc-file FILE)";
      return false;
    }
  } else if (a == "--netrc-file") {
    if (!value(options.netrc_file)) return false;
    if (options.netrc_file.empty()) {
      error = "--netrc-file needs a FILE";
      return false;
    }
  } else {
    matched = false;
  }
  return true;
}

std::optional<std::vector<CameraRecordPtr>> RunCliDiscovery(const DiscoveryOptions& options, std::ostream& progress,
                                                            std::string& error) {
  // Fail clearly when this process cannot make a socket at all (the engine would silently
  // skip every adapter).
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    error = std::string("cannot create a UDP socket: ") + std::strerror(errno);
    return std::nullopt;
  }
  ::close(probe);
  if (!options.netrc_file.empty() && !LoadNetrc(options.netrc_file, error)) return std::nullopt;

  // On a terminal one line is rewritten as cameras arrive; into a file or a pipe only the
  // start of each pass and the final count are written, one line each.
  const bool terminal = &progress == &std::cerr && ::isatty(STDERR_FILENO) == 1;
  std::mutex progress_lock;
  int last_pass = 0;
  CliReceiver receiver([&](int pass, size_t found) {
    std::lock_guard<std::mutex> lock(progress_lock);
    if (terminal) {
      if (options.unicast)
        progress << "\rfound " << found << std::flush;
      else
        progress << "\rpass " << pass << "/" << options.retry << ": " << found << " found" << std::flush;
    } else if (!options.unicast && pass != last_pass) {
      progress << "pass " << pass << "/" << options.retry << ": " << found << " found so far\n";
    }
    last_pass = pass;
  });
  DiscoveryEngine engine{HttpQueries()};
  if (!engine.StartDiscovery(options.unicast ? 1 : 0, options.range_start, options.range_end, options.full ? 1 : 0,
                             options.retry, &receiver)) {
    error = "the discovery threads could not be started";
    return std::nullopt;
  }
  // Polled as the progress dialog polls: every 100 ms until nothing is left to do.
  while (engine.IsDiscoveryBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  engine.StopDiscovery();
  auto records = receiver.TakeSortedRecords();
  {
    std::lock_guard<std::mutex> lock(progress_lock);
    progress << (terminal ? "\r" : "") << records.size() << (records.size() == 1 ? " camera" : " cameras")
             << " found" << (terminal ? "          \n" : "\n");
  }
  return records;
}

int DiscoverMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DiscoveryOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    bool matched = false;
    std::string error;
    if (!ParseDiscoveryOption(args, i, options, matched, error)) {
      err << "orvandel-cli: " << error << "\n";
      return 2;
    }
    if (!matched) {
      err << "orvandel-cli: unknown option for discover: " << args[i] << "\n";
      return 2;
    }
  }
  std::string error;
  auto records = RunCliDiscovery(options, err, error);
  if (!records) {
    err << "orvandel-cli: " << error << "\n";
    return 1;
  }
  PrintCameras(out, options.format, *records);
  // A full discovery that some cameras refused (wrong credentials) is not a clean run.
  size_t refused = 0;
  for (const auto& r : *records)
    if (std::strcmp(r->firmware_version, kUnauthorizedText) == 0) ++refused;
  if (refused > 0) {
    err << "orvandel-cli: " << refused << (refused == 1 ? " camera" : " cameras")
        << " refused the credentials (Unauthorized)\n";
    return 1;
  }
  return 0;
}

}  // namespace orv::cli
