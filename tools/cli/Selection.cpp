#include "Selection.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "Addresses.h"
#include "base/AsciiText.h"
#include "export/CameraInventory.h"
#include "export/TextSafety.h"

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

bool ReadSelectionFile(const std::string& source, std::istream& in, std::string& select, std::string& error) {
  const std::string path = source.substr(1);  // after the @
  const bool from_stdin = path == "-";
  const std::string name = from_stdin ? std::string("standard input") : EscapeForTerminal(path);
  std::ifstream file;
  if (!from_stdin) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
      error = "--select " + EscapeForTerminal(source) + ": no such file";
      return false;
    }
    file.open(path, std::ios::binary);
    if (!file) {
      error = "--select " + EscapeForTerminal(source) + ": the file cannot be read";
      return false;
    }
  }
  std::istream& input = from_stdin ? in : file;
  // A pipe tells no size: read one byte more than allowed to know it is too large.
  std::string text(kSelectionFileMaxBytes + 1, '\0');
  input.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(input.gcount()));
  if (input.bad()) {
    error = "--select: " + name + " cannot be read";
    return false;
  }
  if (text.size() > kSelectionFileMaxBytes) {
    error = "--select: " + name + " is larger than " + std::to_string(kSelectionFileMaxBytes >> 20) + " MiB";
    return false;
  }
  std::vector<std::string> items;
  std::stringstream lines(text);
  std::string line;
  for (size_t number = 1; std::getline(lines, line); ++number) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::string item = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    const std::string where = name + ", line " + std::to_string(number) + ": ";
    if (item.find(',') != std::string::npos) {
      error = where + "one item per line, without commas";
      return false;
    }
    std::vector<CameraRecord*> none;
    std::vector<std::string> unmatched;
    std::string form;
    if (!SelectCameras(item, {}, none, unmatched, form)) {
      error = where + form;
      return false;
    }
    if (items.size() == kSelectionFileMaxItems) {
      error = "--select: " + name + " has more than " + std::to_string(kSelectionFileMaxItems) + " items";
      return false;
    }
    items.push_back(item);
  }
  if (items.empty()) {
    error = "--select: " + name + " has no item";
    return false;
  }
  select.clear();
  for (const std::string& item : items) select += (select.empty() ? "" : ",") + item;
  return true;
}

bool ReportSelectionFaults(std::ostream& err, const std::vector<std::string>& unmatched,
                           const std::vector<AmbiguousItem>& ambiguous, const std::vector<CameraRecord*>& left_out) {
  if (!unmatched.empty() || !ambiguous.empty()) {
    // All or nothing: a mistyped item must not leave the other cameras half done, and an
    // item that two devices claim must not reach the one that is not what it says.
    for (const std::string& item : unmatched)
      err << "orvandel-cli: no camera matches --select item " << EscapeForTerminal(item) << "\n";
    for (const AmbiguousItem& a : ambiguous) {
      err << "orvandel-cli: --select item " << EscapeForTerminal(a.item) << " matches " << a.cameras.size()
          << " devices; name the one you mean by its IP address:\n";
      for (const CameraRecord* r : a.cameras)
        err << "  " << EscapeForTerminal(r->ip_address) << " (" << EscapeForTerminal(r->name) << ", serial "
            << EscapeForTerminal(r->serial_number) << ", MAC " << EscapeForTerminal(r->mac_text) << ")\n";
    }
    err << "orvandel-cli: nothing was done\n";
    return true;
  }
  // "all" leaves out a camera whose reply named an address other than its sender's, or one
  // that is never contacted: it gets a request only when the user names it.
  for (const CameraRecord* r : left_out)
    err << "not selected: " << EscapeForTerminal(r->ip_address) << " (" << AddressCheckText(r->address_trust)
        << ", the reply came from " << EscapeForTerminal(r->reply_source) << ")\n";
  return false;
}

}  // namespace orv::cli
