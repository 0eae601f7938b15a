#include "Selection.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "Addresses.h"
#include "base/AsciiText.h"

namespace orv::cli {
namespace {

bool SameMacText(const std::string& a, const std::string& b) { return !a.empty() && EqualsIgnoringCase(a, b); }

bool Matches(const std::string& item, const CameraRecord& r) {
  return item == r.ip_address || SameMacText(item, r.mac_text) || (!r.serial_number.empty() && item == r.serial_number);
}

}  // namespace

bool SelectCameras(const std::string& select, const std::vector<CameraRecord*>& records,
                   std::vector<CameraRecord*>& selected, std::vector<std::string>& unmatched, std::string& error,
                   std::vector<CameraRecord*>* left_out, std::vector<AmbiguousItem>* ambiguous) {
  selected.clear();
  unmatched.clear();
  if (left_out) left_out->clear();
  if (ambiguous) ambiguous->clear();
  std::vector<std::string> items;
  std::stringstream list(select);
  std::string item;
  while (std::getline(list, item, ',')) items.push_back(item);
  if (items.empty() || (!select.empty() && select.back() == ',') ||
      std::any_of(items.begin(), items.end(), [](const std::string& i) { return i.empty(); })) {
    error = "--select has an empty item";
    return false;
  }
  if (items.size() > 1 && std::find(items.begin(), items.end(), "all") != items.end()) {
    error = "--select all cannot be combined with other items";
    return false;
  }
  // An item shaped like an address is one, or a typing error: never a serial number.
  for (const std::string& i : items) {
    uint32_t host = 0;
    if (LooksLikeAddress(i) && !ParseTypedAddress(i, host, error, std::string())) return false;
  }
  std::set<const CameraRecord*> chosen;
  for (const std::string& i : items) {
    bool found = false;
    AmbiguousItem matched{i, {}};
    for (CameraRecord* r : records) {
      if (i == "all" && r->address_trust != AddressTrust::kConfirmed) {
        if (left_out) left_out->push_back(r);
        found = true;
      } else if (i == "all") {
        chosen.insert(r);
        found = true;
      } else if (Matches(i, *r)) {
        matched.cameras.push_back(r);
        found = true;
      }
    }
    if (!found) unmatched.push_back(i);
    if (matched.cameras.size() > 1 && ambiguous) {
      ambiguous->push_back(std::move(matched));
    } else {
      chosen.insert(matched.cameras.begin(), matched.cameras.end());
    }
  }
  for (CameraRecord* r : records)
    if (chosen.count(r)) selected.push_back(r);
  return true;
}

}  // namespace orv::cli
