#include "Diff.h"

#include <algorithm>

#include "CameraOutput.h"
#include "Usage.h"
#include "export/TextSafety.h"

namespace orv::cli {
namespace {

struct Line {
  const char* what;
  std::string mac, address, details;
};

std::string Described(const InventoryCamera& c) {
  std::string text = "\"" + c.name + "\"";
  if (!c.model.empty()) text += " " + c.model;
  if (!c.firmware_version.empty()) text += ", firmware " + c.firmware_version;
  return text;
}

void PrintCameraJson(std::ostream& out, const InventoryCamera& c) {
  out << "{\"mac\": \"" << JsonEscape(c.mac) << "\", \"ip_address\": \"" << JsonEscape(c.ip_address)
      << "\", \"name\": \"" << JsonEscape(c.name) << "\", \"model\": \"" << JsonEscape(c.model)
      << "\", \"firmware_version\": \"" << JsonEscape(c.firmware_version) << "\"}";
}

template <typename T, typename F>
void PrintArray(std::ostream& out, const char* key, const std::vector<T>& items, F&& print) {
  out << "  \"" << key << "\": [";
  for (size_t i = 0; i < items.size(); ++i) {
    out << (i ? ",\n    " : "\n    ");
    print(items[i]);
  }
  out << (items.empty() ? "]" : "\n  ]");
}

}  // namespace

void PrintDiffTable(std::ostream& out, const InventoryDiff& diff) {
  std::vector<Line> lines;
  size_t moved = 0, changed = 0;
  for (const InventoryCamera& c : diff.added) lines.push_back({"new", c.mac, c.ip_address, Described(c)});
  for (const InventoryCamera& c : diff.gone) lines.push_back({"gone", c.mac, c.ip_address, Described(c)});
  for (const CameraChange& c : diff.changed)
    if (c.moved) {
      lines.push_back({"moved", c.new_camera.mac, c.old_camera.ip_address + " \u2192 " + c.new_camera.ip_address, ""});
      ++moved;
    }
  for (const CameraChange& c : diff.changed)
    if (!c.fields.empty()) {
      lines.push_back({"changed", c.new_camera.mac, c.new_camera.ip_address, DescribeFieldChanges(c.fields)});
      ++changed;
    }
  // The files' texts are shown escaped: they are what cameras said.
  size_t address_width = 0;
  for (Line& l : lines) {
    l.address = EscapeForTerminal(l.address);
    l.details = EscapeForTerminal(l.details);
    address_width = std::max(address_width, l.address.size());
  }
  for (const Line& l : lines) {
    std::string text =
        std::string(l.what) + std::string(9 - std::string(l.what).size(), ' ') + l.mac + "  " + l.address;
    if (!l.details.empty()) text += std::string(address_width - l.address.size() + 2, ' ') + l.details;
    out << text << "\n";
  }
  if (diff.Equal())
    out << "no difference\n";
  else
    out << diff.added.size() << " new, " << diff.gone.size() << " gone, " << moved << " moved, " << changed
        << " changed\n";
}

void PrintDiffJson(std::ostream& out, const InventoryDiff& diff, const Inventory& old_list, const Inventory& new_list) {
  out << "{\n  \"equal\": " << (diff.Equal() ? "true" : "false") << ",\n";
  PrintArray(out, "new", diff.added, [&](const InventoryCamera& c) { PrintCameraJson(out, c); });
  out << ",\n";
  PrintArray(out, "gone", diff.gone, [&](const InventoryCamera& c) { PrintCameraJson(out, c); });
  out << ",\n";
  std::vector<CameraChange> moved, changed;
  for (const CameraChange& c : diff.changed) {
    if (c.moved) moved.push_back(c);
    if (!c.fields.empty()) changed.push_back(c);
  }
  PrintArray(out, "moved", moved, [&](const CameraChange& c) {
    out << "{\"mac\": \"" << JsonEscape(c.new_camera.mac) << "\", \"old_ip_address\": \""
        << JsonEscape(c.old_camera.ip_address) << "\", \"new_ip_address\": \"" << JsonEscape(c.new_camera.ip_address)
        << "\"}";
  });
  out << ",\n";
  PrintArray(out, "changed", changed, [&](const CameraChange& c) {
    out << "{\"mac\": \"" << JsonEscape(c.new_camera.mac) << "\", \"ip_address\": \""
        << JsonEscape(c.new_camera.ip_address) << "\", \"changes\": {";
    for (size_t i = 0; i < c.fields.size(); ++i)
      out << (i ? ", " : "") << "\"" << c.fields[i].field << "\": {\"old\": \"" << JsonEscape(c.fields[i].old_value)
          << "\", \"new\": \"" << JsonEscape(c.fields[i].new_value) << "\"}";
    out << "}}";
  });
  out << ",\n  \"without_mac\": {\"old\": " << old_list.without_mac << ", \"new\": " << new_list.without_mac
      << "}\n}\n";
}

int DiffMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& message) {
    err << "orvandel-cli: " << message << "\n";
    return kExitUsage;
  };
  std::vector<std::string> files;
  bool json = false;
  for (const std::string& a : args) {
    if (a == "--json")
      json = true;
    else if (!a.empty() && a[0] == '-' && a != "-")
      return usage("unknown option for diff: " + EscapeForTerminal(a));
    else
      files.push_back(a);
  }
  if (files.size() != 2) return usage("diff needs two files: OLD.json NEW.json");
  Inventory lists[2];
  for (size_t k = 0; k < 2; ++k) {
    std::string error;
    if (!ReadInventoryFile(files[k], lists[k], error))
      return usage(EscapeForTerminal(files[k]) + ": " + EscapeForTerminal(error) + "; nothing compared");
  }
  for (size_t k = 0; k < 2; ++k)
    if (lists[k].without_mac > 0)
      err << "diff: " << EscapeForTerminal(files[k]) << ": " << lists[k].without_mac
          << (lists[k].without_mac == 1 ? " record" : " records") << " without a MAC left out\n";
  const InventoryDiff diff = CompareInventories(lists[0], lists[1]);
  if (json)
    PrintDiffJson(out, diff, lists[0], lists[1]);
  else
    PrintDiffTable(out, diff);
  out << std::flush;
  return diff.Equal() ? kExitOk : kExitFailed;
}

}  // namespace orv::cli
