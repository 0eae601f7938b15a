#include "DryRun.h"

#include "CameraOutput.h"
#include "base/Ipv4.h"
#include "export/TextSafety.h"
#include "ops/FirmwareImage.h"
#include "ops/ProtocolRegistry.h"

namespace orv::cli {
namespace {

const char* ActionName(CommandKind kind) {
  switch (kind) {
    case CommandKind::Reboot:
      return "reboot";
    case CommandKind::FactoryReset:
      return "reset";
    case CommandKind::FirmwareUpdate:
      return "firmware";
    case CommandKind::SetIp:
      return "set-ip";
    case CommandKind::HttpCommand:
      return "http";
    case CommandKind::SetPassword:
      return "set-password";
    case CommandKind::SetTime:
      return "set-time";
  }
  return "";
}

std::string Quoted(const std::string& text) { return "\"" + JsonEscape(text) + "\""; }

// One camera's parameters as (name, JSON value) pairs, in the order they are printed.
std::vector<std::pair<std::string, std::string>> Parameters(const BatchPlan& plan, const DryRunNotes& notes,
                                                            size_t index) {
  std::vector<std::pair<std::string, std::string>> p;
  switch (plan.kind) {
    case CommandKind::FirmwareUpdate:
      p = {{"file", Quoted(notes.firmware_file)},
           {"bytes", std::to_string(plan.firmware.size())},
           {"sha256", Quoted(FirmwareImageSha256(plan.firmware))}};
      break;
    case CommandKind::SetIp: {
      const AddressSetting s = plan.SettingFor(index);
      p.emplace_back("addressing", Quoted(AddressingModeText(s.addressing)));
      if (s.addressing == Addressing::Static)
        p.insert(p.end(), {{"address", Quoted(FormatDottedNet(s.address))},
                           {"mask", Quoted(FormatDottedNet(s.mask))},
                           {"gateway", Quoted(FormatDottedNet(s.gateway))}});
      break;
    }
    case CommandKind::HttpCommand: {
      const size_t query = plan.http_path.find('?');
      p.emplace_back("path", Quoted(plan.http_path.substr(0, query)));
      p.emplace_back("query_bytes", std::to_string(query == std::string::npos ? 0 : plan.http_path.size() - query - 1));
      break;
    }
    case CommandKind::SetPassword:
      p = {{"user", Quoted(plan.password.user)}, {"password", Quoted(notes.generated ? "generated" : "from the file")}};
      break;
    case CommandKind::SetTime: {
      p.emplace_back("mode", Quoted(plan.time.ntp ? "ntp" : "this PC's UTC time"));
      if (plan.time.ntp) {
        std::string servers = "[";
        for (size_t k = 0; k < plan.time.servers.size(); ++k) servers += (k ? ", " : "") + Quoted(plan.time.servers[k]);
        p.emplace_back("servers", servers + "]");
      }
      break;
    }
    case CommandKind::Reboot:
    case CommandKind::FactoryReset:
      break;
  }
  return p;
}

struct PlannedCamera {
  std::string ip, mac, protocol, transport, url, reason;
  std::string adapter;  // a datagram's: the adapter it leaves from
  bool send = true;
};

PlannedCamera Plan(const BatchPlan& plan, const DryRunNotes& notes, const CameraRecord& camera) {
  PlannedCamera c;
  c.ip = camera.ip_address;
  c.mac = FormatKnownMac(camera.mac);
  const CameraDriver& driver = DriverFor(camera.origin, plan.kind);
  c.protocol = driver.Name();
  if (!driver.UsesCameraAddress()) {
    c.transport = "datagram";
    c.adapter = camera.local_address;
  } else {
    // An ONVIF command goes to the device service the camera named; the others to its base URL.
    const bool onvif = c.protocol == "onvif" && !camera.device_service.empty();
    c.url = onvif ? camera.device_service : CameraBaseUrl(camera);
    c.transport = c.url.rfind("https:", 0) == 0 ? "https" : "http";
    if (c.transport == "http" && notes.https_first && !onvif) c.transport = "https, then http";
    if (camera.address_trust == AddressTrust::kNever) {
      c.send = false;
      c.reason = "its address cannot be a camera's: never contacted";
    }
  }
  return c;
}

}  // namespace

void PrintDryRun(std::ostream& out, bool json, const BatchPlan& plan, const DryRunNotes& notes,
                 const std::vector<CameraRecord*>& selected) {
  if (json) out << "[";
  for (size_t i = 0; i < selected.size(); ++i) {
    const PlannedCamera c = Plan(plan, notes, *selected[i]);
    const auto parameters = Parameters(plan, notes, i);
    if (json) {
      out << (i ? ",\n  " : "\n  ") << "{\"ip\": " << Quoted(c.ip) << ", \"mac\": " << Quoted(c.mac)
          << ", \"action\": \"" << ActionName(plan.kind) << "\", \"protocol\": " << Quoted(c.protocol)
          << ", \"transport\": " << Quoted(c.transport) << ", \"url\": " << Quoted(c.url);
      if (!c.adapter.empty()) out << ", \"adapter\": " << Quoted(c.adapter);
      out << ", \"parameters\": {";
      for (size_t k = 0; k < parameters.size(); ++k)
        out << (k ? ", " : "") << "\"" << parameters[k].first << "\": " << parameters[k].second;
      out << "}, \"send\": " << (c.send ? "true" : "false") << ", \"reason\": " << Quoted(c.reason) << "}";
      continue;
    }
    out << EscapeForTerminal(c.ip) << "\t" << (c.mac.empty() ? "-" : c.mac) << "\t" << ActionName(plan.kind) << "\t"
        << c.protocol << "\t"
        << (c.url.empty() ? c.transport + " from " + EscapeForTerminal(c.adapter) : EscapeForTerminal(c.url));
    for (const auto& [name, value] : parameters) out << "\t" << name << "=" << EscapeForTerminal(value);
    if (!c.send) out << "\tnot sent: " << c.reason;
    out << "\n";
  }
  if (json) out << (selected.empty() ? "]\n" : "\n]\n");
}

}  // namespace orv::cli
