#include "Discover.h"

#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "Addresses.h"
#include "CliReceiver.h"
#include "Netrc.h"
#include "Terminal.h"
#include "Usage.h"
#include "base/Ipv4.h"
#include "discovery/DiscoveryEngine.h"
#include "discovery/PortList.h"
#include "export/CameraInventory.h"
#include "export/TextExportFile.h"
#include "export/TextSafety.h"
#include "net/Adapters.h"
#include "ops/DeviceQueries.h"

namespace orv::cli {
namespace {

bool ParseRetry(const std::string& text, int& value) {
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoi(text);
  return value >= 1 && value <= 99;
}

}  // namespace

bool ParseDiscoveryOption(const std::vector<std::string>& args, size_t& i, DiscoveryOptions& options, bool& matched,
                          std::string& error) {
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
  } else if (a == "--tsv" || a == "--json") {
    const OutputFormat format = a == "--tsv" ? OutputFormat::kTsv : OutputFormat::kJson;
    if (options.format_given && options.format != format) {
      error = "--tsv and --json contradict each other: choose one output format";
      return false;
    }
    options.format = format;
    options.format_given = true;
  } else if (a == "--retry") {
    std::string v;
    if (!value(v)) return false;
    if (options.retry_given) {
      error = "--retry is given twice";
      return false;
    }
    options.retry_given = true;
    if (!ParseRetry(v, options.retry)) {
      error = "--retry takes a whole number from 1 to 99";
      return false;
    }
  } else if (a == "--protocol") {
    std::string v;
    if (!value(v)) return false;
    if (v == "broadcast")
      options.protocols = kProtocolBroadcast;
    else if (v == "onvif")
      options.protocols = kProtocolOnvif;
    else if (v == "all")
      options.protocols = kProtocolAll;
    else {
      error = "--protocol takes broadcast, onvif or all";
      return false;
    }
  } else if (a == "--range") {
    std::string v;
    if (!value(v)) return false;
    const size_t colon = v.find(':');
    const std::string addresses = v.substr(0, colon);
    const size_t dash = addresses.find('-');
    const std::string form = "--range takes FROM-TO, two dotted IPv4 addresses, and optionally :PORT,PORT...";
    if (dash == std::string::npos) {
      error = form;
      return false;
    }
    // A typed address with a wrong number is named; anything else gets the form.
    if (!ParseTypedAddress(addresses.substr(0, dash), options.range_start, error, form) ||
        !ParseTypedAddress(addresses.substr(dash + 1), options.range_end, error, form))
      return false;
    options.range_ports = {{80, false}};
    if (colon != std::string::npos && !ParseRangePorts(std::string_view(v).substr(colon + 1), options.range_ports)) {
      error = "--range: the ports after ':' are 1 to " + std::to_string(kMaxRangePorts) +
              " numbers from 1 to 65535 (https:PORT for HTTPS, https alone for 443), separated by commas";
      return false;
    }
    if (options.unicast) {
      error = "--range is given twice";
      return false;
    }
    if (options.range_start > options.range_end) {
      error = "--range " + v + ": its start comes after its end";
      return false;
    }
    options.unicast = true;
  } else if (a == "--allow-basic") {
    options.allow_basic = true;
  } else if (a == "--https") {
    if (options.https_first) {
      error = "--https is given twice";
      return false;
    }
    options.https_first = true;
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

std::string BasicRefusedNote(size_t cameras) {
  return "orvandel-cli: " + std::to_string(cameras) + (cameras == 1 ? " camera accepts" : " cameras accept") +
         " only Basic authentication over plain HTTP, where anyone on the network can read the password: it was "
         "not sent (" +
         kBasicRefusedText + "); --allow-basic sends it";
}

bool LoadCliCredentials(const DiscoveryOptions& options, CameraSession& session, std::ostream& err,
                        std::string& error) {
  if (!options.netrc_file.empty() && !LoadNetrc(options.netrc_file, session.Credentials(), error)) return false;
  session.Credentials().AllowPlainBasicForAll(options.allow_basic);
  std::string state_error;
  if (!session.UseStateFolder(state_error))
    err << "orvandel-cli: warning: nothing is remembered between runs: " << state_error << "\n";
  return true;
}

std::optional<std::vector<CameraRecord*>> RunCliDiscovery(CameraSession& session, const DiscoveryOptions& options,
                                                          std::ostream& progress, std::string& error) {
  // Fail clearly when this process cannot make a socket at all (the engine would silently
  // skip every adapter).
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    error = std::string("cannot create a UDP socket: ") + std::strerror(errno);
    return std::nullopt;
  }
  ::close(probe);

  // On a terminal one line is rewritten as cameras arrive; into a file or a pipe each pass
  // gets one line when it ends, with the cameras found by then, and the total ends it.
  const bool terminal = &progress == &std::cerr && ::isatty(STDERR_FILENO) == 1;
  std::mutex progress_lock;
  int last_pass = 0;
  CliReceiver receiver(session.Cameras(), [&](int pass, size_t found) {
    std::lock_guard<std::mutex> lock(progress_lock);
    if (terminal) {
      if (options.unicast)
        progress << "\rfound " << found << std::flush;
      else
        progress << "\rpass " << pass << "/" << options.retry << ": " << found << " found" << std::flush;
    } else if (!options.unicast && pass != last_pass && last_pass > 0) {
      progress << "pass " << last_pass << "/" << options.retry << ": " << found << " found so far\n";
    }
    if (pass > 0) last_pass = pass;
  });
  DiscoveryEngine& engine = session.Engine();
  engine.SetRangeEntries(options.range_ports);
  session.SetHttpsFirst(options.https_first);
  engine.SetProtocols(options.protocols);
  if (!engine.StartDiscovery(options.unicast ? 1 : 0, options.range_start, options.range_end, options.full ? 1 : 0,
                             options.retry, &receiver)) {
    error = "the discovery threads could not be started";
    return std::nullopt;
  }
  // Polled as the progress dialog polls: every 100 ms until nothing is left to do.
  while (engine.IsDiscoveryBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  engine.StopDiscovery();
  receiver.ApplyUpdates();
  auto records = receiver.SortedRecords();
  {
    std::lock_guard<std::mutex> lock(progress_lock);
    if (terminal) progress << "\r";
    for (const std::string& note : DiscoveryLimitNotes(engine.Stats(), options.retry))
      progress << "orvandel-cli: " << note << "\n";
    if (!terminal && !options.unicast && last_pass > 0)
      progress << "pass " << last_pass << "/" << options.retry << ": " << records.size() << " found\n";
    progress << (terminal ? "\r" : "") << records.size() << (records.size() == 1 ? " camera" : " cameras") << " found"
             << (terminal ? "          \n" : "\n");
  }
  return records;
}

namespace {

// The header of this host's inventory document: its name, now, and its adapters.
InventoryHeader ThisHost() {
  InventoryHeader header;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) header.host = host;
  const auto now = std::chrono::system_clock::now();
  header.collected = Rfc3339Utc(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
  for (const Adapter& a : ReadAdapters()) {
    char name[IF_NAMESIZE] = {};
    InventoryAdapter adapter;
    if (a.if_index > 0 && ::if_indextoname(static_cast<unsigned>(a.if_index), name)) adapter.name = name;
    adapter.address = a.address;
    adapter.mask = FormatDottedNet(a.mask_net);
    header.adapters.push_back(std::move(adapter));
  }
  return header;
}

}  // namespace

int DiscoverMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DiscoveryOptions options;
  bool wide = false;
  std::string inventory;  // --inventory FILE ("-": standard output, in place of the list)
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--wide") {
      wide = true;
      continue;
    }
    if (args[i] == "--inventory") {
      if (!inventory.empty() || i + 1 >= args.size() || args[i + 1].empty()) {
        err << "orvandel-cli: --inventory takes a FILE (- for standard output), once\n";
        return kExitUsage;
      }
      inventory = args[++i];
      continue;
    }
    bool matched = false;
    std::string error;
    if (!ParseDiscoveryOption(args, i, options, matched, error)) {
      err << "orvandel-cli: " << error << "\n";
      return kExitUsage;
    }
    if (!matched) {
      err << "orvandel-cli: unknown option for discover: " << args[i] << "\n";
      return kExitUsage;
    }
  }
  if (inventory == "-" && options.format_given) {
    err << "orvandel-cli: --inventory - prints the inventory in place of the list: leave out --tsv and --json\n";
    return kExitUsage;
  }
  std::string error;
  CameraSession session;
  if (!LoadCliCredentials(options, session, err, error)) {
    err << "orvandel-cli: " << error << "\n";
    return kExitUsage;
  }
  auto records = RunCliDiscovery(session, options, err, error);
  if (!records) {
    err << "orvandel-cli: " << error << "\n";
    return kExitNoDiscovery;
  }
  if (!inventory.empty()) {
    std::ostringstream document;
    WriteInventoryJson(document, ThisHost(), *records);
    if (inventory == "-") {
      out << document.str() << std::flush;
    } else if (!ReplaceWholeFile(inventory, document.str(), &error)) {
      err << "orvandel-cli: the inventory could not be written to " << EscapeForTerminal(inventory) << ": "
          << EscapeForTerminal(error) << "\n";
      return kExitUsage;
    }
  }
  // A table on a terminal fits its width; into a pipe or a file it is never trimmed.
  const bool fit = !wide && options.format == OutputFormat::kTable && &out == &std::cout && IsTerminal(STDOUT_FILENO);
  if (inventory != "-") PrintCameras(out, options.format, *records, {}, fit ? TerminalColumns(STDOUT_FILENO) : 0);
  // A camera whose HTTPS key changed was asked nothing: not a clean run either.
  const size_t changed = ReportKeyRefusals(session, err);
  // A full discovery that some cameras refused (wrong credentials), or that kept the
  // password from some (Basic over plain HTTP), is not a clean run.
  size_t refused = 0, basic_refused = 0;
  for (const auto& r : *records) {
    if (r->firmware_version == kUnauthorizedText) ++refused;
    if (r->firmware_version == kBasicRefusedText) ++basic_refused;
  }
  if (refused > 0)
    err << "orvandel-cli: " << refused << (refused == 1 ? " camera" : " cameras")
        << " refused the credentials (Unauthorized)\n";
  if (basic_refused > 0) err << BasicRefusedNote(basic_refused) << "\n";
  return refused + basic_refused + changed > 0 ? kExitFailed : kExitOk;
}

size_t ReportKeyRefusals(CameraSession& session, std::ostream& err) {
  const std::vector<KeyRefusal> refusals = session.KnownKeys().TakeRefusals();
  for (const KeyRefusal& r : refusals)
    err << "orvandel-cli: " << r.address << " (" << r.mac << "): " << KeyChangedText(r.mac, r.pinned, r.presented)
        << "\n";
  return refusals.size();
}

}  // namespace orv::cli
