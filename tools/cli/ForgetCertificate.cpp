#include "ForgetCertificate.h"

#include <algorithm>

#include "Addresses.h"
#include "Discover.h"
#include "Selection.h"
#include "Usage.h"
#include "base/Ipv4.h"
#include "net/tls/KnownCameras.h"
#include "ops/CameraSession.h"

namespace orv::cli {

int ForgetCertificateMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& message) {
    err << "orvandel-cli: " << message << "\n";
    return kExitUsage;
  };
  DiscoveryOptions discovery;
  std::vector<std::string> items;
  for (size_t i = 0; i < args.size(); ++i) {
    bool matched = false;
    std::string error;
    if (!ParseDiscoveryOption(args, i, discovery, matched, error)) return usage(error);
    if (matched) continue;
    if (!args[i].empty() && args[i][0] == '-') return usage("unknown option for forget-certificate: " + args[i]);
    size_t start = 0;
    const std::string& list = args[i];
    while (start <= list.size()) {
      const size_t comma = std::min(list.find(',', start), list.size());
      if (comma == start) return usage("forget-certificate: an empty item in " + list);
      items.push_back(list.substr(start, comma - start));
      start = comma + 1;
    }
  }
  if (items.empty()) return usage("forget-certificate takes ITEMS: ADDR|MAC|SERIAL[,...]");

  std::vector<std::string> macs, addresses, serials;
  for (const std::string& item : items) {
    if (item == "all") return usage("forget-certificate: name the cameras; \"all\" is not taken here");
    if (const std::string mac = NormalizeMacText(item); !mac.empty()) {
      macs.push_back(mac);
      continue;
    }
    uint32_t address = 0;
    std::string error;
    if (item.find_first_not_of("0123456789.") == std::string::npos && std::count(item.begin(), item.end(), '.') >= 3) {
      if (!ParseTypedAddress(item, address, error, "not an IPv4 address: " + item)) return usage(error);
      addresses.push_back(FormatDottedHost(address));
      continue;
    }
    serials.push_back(item);
  }

  CameraSession session;
  if (!serials.empty()) {
    // Serial numbers name cameras, not pins: a discovery finds their MACs.
    std::string error;
    if (!LoadCliCredentials(discovery, session, err, error)) return usage(error);
    const auto records = RunCliDiscovery(session, discovery, err, error);
    if (!records) {
      err << "orvandel-cli: " << error << "\n";
      return kExitNoDiscovery;
    }
    std::string select;
    for (const std::string& s : serials) select += (select.empty() ? "" : ",") + s;
    std::vector<CameraRecord*> selected;
    std::vector<std::string> unmatched;
    std::vector<AmbiguousItem> ambiguous;
    if (!SelectCameras(select, *records, selected, unmatched, error, nullptr, &ambiguous)) return usage(error);
    for (const std::string& item : unmatched) err << "orvandel-cli: no camera matches " << item << "\n";
    for (const AmbiguousItem& a : ambiguous) err << "orvandel-cli: more than one camera claims " << a.item << "\n";
    if (!unmatched.empty() || !ambiguous.empty()) return kExitUsage;
    for (const CameraRecord* camera : selected)
      if (const std::string mac = FormatKnownMac(camera->mac); !mac.empty()) macs.push_back(mac);
  }

  std::vector<KnownKey> removed;
  std::string error;
  if (!session.KnownKeys().Forget(macs, addresses, removed, error)) {
    err << "orvandel-cli: " << error << "\n";
    return kExitFailed;
  }
  for (const KnownKey& key : removed)
    out << "removed " << key.mac << " " << key.fingerprint << " (pinned at " << key.address << " on " << key.date
        << ")\n";
  if (removed.empty()) {
    err << "orvandel-cli: no pinned key matches the items given\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace orv::cli
