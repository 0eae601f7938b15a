#include "ops/AddressPlan.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/AsciiText.h"
#include "base/Ipv4.h"
#include "net/Adapters.h"

namespace orv {
namespace {

std::string Trim(std::string_view text) {
  const size_t a = text.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const size_t b = text.find_last_not_of(" \t");
  return std::string(text.substr(a, b - a + 1));
}

// The fields of one line: commas apart, a field in double quotes may hold commas and ""
// for a quote. False for a quote left open or text after a closing quote.
bool SplitFields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return false;
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i < line.size() && line[i] != ',') return false;
    } else {
      const size_t comma = std::min(line.find(',', i), line.size());
      field = Trim(line.substr(i, comma - i));
      i = comma;
    }
    fields.push_back(field);
    field.clear();
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

bool ParseMac(std::string_view text, std::string& mac) {
  uint8_t bytes[6];
  if (!ParseMacBytes(text, bytes)) return false;
  mac = FormatMac(bytes);
  return true;
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text.substr(0, 64)) + "\""; }

}  // namespace

bool ParseAddressPlan(std::string_view text, std::vector<AddressPlanRow>& rows, std::string& error) {
  rows.clear();
  if (text.size() > kMaxPlanBytes) {
    error = "larger than " + std::to_string(kMaxPlanBytes / 1024) + " KiB";
    return false;
  }
  enum Column { kKey, kAddress, kMask, kGateway, kColumns };
  int index_of[kColumns] = {-1, -1, -1, -1};
  bool by_mac = true, header = false;
  std::vector<std::string> fields;
  int line_number = 0;
  const auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(line_number) + ": " + what;
    rows.clear();
    return false;
  };
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line_number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a spreadsheet's BOM
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    if (HasControl(line)) return fail("a control character");
    if (!SplitFields(line, fields)) return fail("a quote is not closed, or text follows it");
    if (!header) {
      for (size_t k = 0; k < fields.size(); ++k) {
        const std::string& name = fields[k];
        int column = -1;
        if (EqualsIgnoringCase(name, "mac") || EqualsIgnoringCase(name, "serial")) {
          if (index_of[kKey] >= 0) return fail("the header names both mac and serial, or one twice");
          by_mac = EqualsIgnoringCase(name, "mac");
          column = kKey;
        } else if (EqualsIgnoringCase(name, "address")) {
          column = kAddress;
        } else if (EqualsIgnoringCase(name, "mask")) {
          column = kMask;
        } else if (EqualsIgnoringCase(name, "gateway")) {
          column = kGateway;
        } else {
          continue;  // another column (a name, a note) is the user's own
        }
        if (column != kKey && index_of[column] >= 0) return fail("the header names " + name + " twice");
        index_of[column] = static_cast<int>(k);
      }
      if (index_of[kKey] < 0) return fail("the header names neither mac nor serial");
      if (index_of[kAddress] < 0) return fail("the header names no address column");
      header = true;
      continue;
    }
    if (rows.size() >= kMaxPlanRows) return fail("more than " + std::to_string(kMaxPlanRows) + " rows");
    const auto value = [&](Column c) -> std::string {
      return index_of[c] >= 0 && static_cast<size_t>(index_of[c]) < fields.size() ? fields[index_of[c]] : "";
    };
    AddressPlanRow row;
    row.line = line_number;
    row.by_mac = by_mac;
    const std::string key = value(kKey);
    if (key.empty()) return fail(std::string("no ") + (by_mac ? "MAC address" : "serial number"));
    if (by_mac && !ParseMac(key, row.key)) return fail(Quoted(key) + " is not a MAC address");
    if (!by_mac) {
      if (key.size() > kMaxCameraText) return fail("the serial number is too long");
      row.key = key;
    }
    const std::string address = value(kAddress);
    if (EqualsIgnoringCase(address, "dhcp")) {
      row.setting.addressing = Addressing::Dhcp;
    } else {
      uint32_t host = 0, mask = 0, gateway = 0;
      if (!ParseStrictDottedHost(address, host))
        return fail("address " + Quoted(address) + " is neither a dotted IPv4 address nor dhcp");
      if (index_of[kMask] < 0 || !ParseStrictDottedHost(value(kMask), mask))
        return fail("mask " + Quoted(value(kMask)) + " is not a dotted IPv4 mask");
      if (index_of[kGateway] < 0 || !ParseStrictDottedHost(value(kGateway), gateway))
        return fail("gateway " + Quoted(value(kGateway)) + " is not a dotted IPv4 address");
      row.setting = {Addressing::Static, HostToNet(host), HostToNet(mask), HostToNet(gateway)};
    }
    rows.push_back(std::move(row));
  }
  if (!header) {
    error = "no header line (mac or serial, address, mask, gateway)";
    return false;
  }
  if (rows.empty()) {
    error = "no rows after the header";
    return false;
  }
  return true;
}

std::vector<AddressPlanEntry> JudgeAddressPlan(const std::vector<AddressPlanRow>& rows,
                                               const std::vector<CameraRecord*>& cameras,
                                               const std::vector<Adapter>& adapters, const AddressProber& prober) {
  std::vector<AddressPlanEntry> entries;
  std::map<uint32_t, std::vector<int>> lines_of;  // static address -> the lines naming it
  for (const AddressPlanRow& row : rows)
    if (row.setting.addressing == Addressing::Static) lines_of[row.setting.address].push_back(row.line);
  const auto fault = [](AddressPlanEntry& e, PlanFault f, std::string verdict) {
    if (e.fault != PlanFault::kNone) return;
    e.fault = f;
    e.verdict = std::move(verdict);
  };
  std::vector<uint32_t> to_probe;  // host order
  std::vector<size_t> probed;      // the entries they belong to
  for (const AddressPlanRow& row : rows) {
    AddressPlanEntry& e = entries.emplace_back();
    e.row = row;
    std::vector<CameraRecord*> found;
    for (CameraRecord* c : cameras)
      if (c && (row.by_mac ? FormatKnownMac(c->mac) == row.key : c->serial_number == row.key)) found.push_back(c);
    if (found.empty()) {
      fault(e, PlanFault::kNotFound, std::string("no camera found with this ") + (row.by_mac ? "MAC" : "serial"));
    } else if (found.size() > 1) {
      std::string who;
      for (const CameraRecord* c : found) who += (who.empty() ? "" : ", ") + c->ip_address;
      fault(e, PlanFault::kClaimedTwice, "claimed by " + std::to_string(found.size()) + " devices (" + who + ")");
    } else {
      e.camera = found.front();
    }
    const AddressSetting& s = row.setting;
    if (s.addressing != Addressing::Static) continue;
    const IpPlanCheck check = CheckStaticIpPlan(NetToHost(s.address), 1, NetToHost(s.mask), NetToHost(s.gateway));
    if (check.field != IpField::kNone) fault(e, PlanFault::kBadSettings, check.reason);
    const std::vector<int>& same = lines_of[s.address];
    if (same.size() > 1) {
      std::string others;
      for (int line : same)
        if (line != row.line) others += (others.empty() ? "" : ", ") + std::to_string(line);
      fault(e, PlanFault::kDuplicate, "the address is also on line " + others);
    }
    const std::string address = FormatDottedNet(s.address);
    for (const CameraRecord* c : cameras)
      if (c && c != e.camera && c->ip_address == address)
        fault(e, PlanFault::kUsedByCamera,
              "already used by " + (c->name.empty() ? c->ip_address : c->name + " (" + c->ip_address + ")"));
    if (e.camera) {
      // The subnet of the adapter the camera was found on: elsewhere it would leave the PC's reach.
      for (const Adapter& a : adapters)
        if (a.address == e.camera->local_address && a.mask_net != 0 && ((s.address ^ a.address_net) & a.mask_net) != 0)
          fault(e, PlanFault::kOutsideSubnet,
                "outside the subnet of adapter " + a.address + " (" + FormatDottedNet(a.address_net & a.mask_net) +
                    " mask " + FormatDottedNet(a.mask_net) + ")");
    }
    // The camera's own address answers, of course: only another address is asked.
    if (e.fault == PlanFault::kNone && (!e.camera || e.camera->ip_address != address)) {
      to_probe.push_back(NetToHost(s.address));
      probed.push_back(entries.size() - 1);
    }
  }
  if (!to_probe.empty() && prober) {
    const std::vector<AddressProbeResult> answers = prober(to_probe);
    for (size_t k = 0; k < probed.size() && k < answers.size(); ++k) {
      AddressPlanEntry& e = entries[probed[k]];
      if (answers[k].use != AddressUse::kInUse) continue;
      if (e.camera && !answers[k].mac.empty() && answers[k].mac == FormatKnownMac(e.camera->mac)) continue;
      fault(e, PlanFault::kAnswering,
            "something answers at this address" + (answers[k].mac.empty() ? "" : " (MAC " + answers[k].mac + ")"));
    }
  }
  // A camera named by two rows would get two settings at once.
  for (size_t i = 0; i < entries.size(); ++i)
    for (size_t k = 0; k < entries.size(); ++k)
      if (k != i && entries[i].camera && entries[i].camera == entries[k].camera)
        fault(entries[i], PlanFault::kCameraTwice, "the camera is also on line " + std::to_string(entries[k].row.line));
  for (AddressPlanEntry& e : entries)
    if (e.fault == PlanFault::kNone) e.verdict = "ok";
  return entries;
}

std::vector<AddressPlanEntry> JudgeAddressPlan(const std::vector<AddressPlanRow>& rows,
                                               const std::vector<CameraRecord*>& cameras, const AddressProber& prober) {
  return JudgeAddressPlan(rows, cameras, ReadAdapters(), prober);
}

bool PlanHasFaults(const std::vector<AddressPlanEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.fault != PlanFault::kNone; });
}

std::string DescribeSetting(const AddressSetting& setting) {
  if (setting.addressing == Addressing::Dhcp) return "DHCP";
  if (setting.addressing == Addressing::Apipa) return "APIPA";
  return FormatDottedNet(setting.address) + " mask " + FormatDottedNet(setting.mask) + " gateway " +
         FormatDottedNet(setting.gateway);
}

}  // namespace orv
