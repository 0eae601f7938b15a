#include "DeviceCommand.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "Addresses.h"
#include "BatchPrinter.h"
#include "CheckOutput.h"
#include "Discover.h"
#include "Selection.h"
#include "Terminal.h"
#include "Usage.h"
#include "base/Ipv4.h"
#include "export/TextSafety.h"
#include "ops/BatchRun.h"
#include "ops/ChangeLog.h"
#include "ops/DeviceCommands.h"
#include "ops/FirmwareImage.h"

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
  std::optional<TimeSetting> time;  // set-time: --from-pc or --ntp
  std::string select;
  bool yes = false;
  std::optional<bool> verify;  // unset: on when run by a person at a terminal
  int check_limit_s = 300;
  DiscoveryOptions discovery;
};

bool ParseSeconds(const std::string& text, int& seconds) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  seconds = std::stoi(text);
  return seconds >= 1 && seconds <= 86400;
}

const char* Caption(CommandKind kind) {
  switch (kind) {
    case CommandKind::FirmwareUpdate:
      return "Update the firmware of";
    case CommandKind::Reboot:
      return "Reboot";
    case CommandKind::FactoryReset:
      return "Reset to factory defaults";
    case CommandKind::SetIp:
      return "Change the IP settings of";
    case CommandKind::SetTime:
      return "Set the clock of";
    case CommandKind::HttpCommand:
      break;
  }
  return "Send the HTTP command to";
}

// "name (address)", or the address alone for a camera without a name; escaped, as the
// camera's own text.
std::string NameAndAddress(const CameraRecord& camera) {
  const std::string address = EscapeForTerminal(camera.ip_address);
  return camera.name.empty() ? address : EscapeForTerminal(camera.name) + " (" + address + ")";
}

// The confirmation's lines: each selected camera (and for set-IP what it gets), in the
// order the batch takes them.
std::string PlanText(const CommandOptions& o, const std::vector<CameraRecord*>& selected) {
  std::string text;
  const bool set_ip = o.kind == CommandKind::SetIp;
  if (set_ip && o.addressing == Addressing::Dhcp) text += "Addressing: DHCP\n";
  if (set_ip && o.addressing == Addressing::Apipa) text += "Addressing: APIPA (169.254.0.0/16)\n";
  for (size_t k = 0; k < selected.size(); ++k) {
    text += "  " + NameAndAddress(*selected[k]);
    if (o.kind == CommandKind::SetTime && o.time) {
      std::string servers;
      for (const std::string& server : o.time->servers) servers += (servers.empty() ? "" : ", ") + server;
      text += o.time->ntp ? " \u2192 NTP " + servers : " \u2192 this PC's UTC time";
    }
    if (set_ip) {
      text += " \u2192 ";
      text += o.addressing == Addressing::Static ? FormatDottedHost(o.address + static_cast<uint32_t>(k))
              : o.addressing == Addressing::Dhcp ? "DHCP"
                                                 : "APIPA";
    }
    text += "\n";
  }
  if (set_ip && o.addressing == Addressing::Static)
    text += "Subnet mask " + FormatDottedHost(o.mask) + ", gateway " + FormatDottedHost(o.gateway) + "\n";
  return text;
}

}  // namespace

bool IsDeviceCommand(const std::string& command) {
  return command == "reboot" || command == "reset" || command == "firmware" || command == "set-ip" ||
         command == "http" || command == "set-time";
}

int DeviceCommandMain(const std::string& command, const std::vector<std::string>& args, std::istream& in,
                      std::ostream& out, std::ostream& err, bool interactive) {
  auto usage = [&](const std::string& message) {
    err << "orvandel-cli: " << message << "\n";
    return kExitUsage;
  };
  auto cannot_run = [&](const std::string& message) {
    err << "orvandel-cli: " << message << "\n";
    return kExitNoDiscovery;
  };
  CommandOptions o;
  if (command == "reboot")
    o.kind = CommandKind::Reboot;
  else if (command == "reset")
    o.kind = CommandKind::FactoryReset;
  else if (command == "firmware")
    o.kind = CommandKind::FirmwareUpdate;
  else if (command == "set-ip")
    o.kind = CommandKind::SetIp;
  else if (command == "http")
    o.kind = CommandKind::HttpCommand;
  else if (command == "set-time")
    o.kind = CommandKind::SetTime;
  else
    return usage("unknown command: " + command);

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
    } else if (a == "--verify" || a == "--no-verify") {
      o.verify = a == "--verify";
    } else if (a == "--check-limit") {
      if (!value(v) || !ParseSeconds(v, o.check_limit_s)) return usage("--check-limit takes seconds from 1 to 86400");

    } else if (a == "--select") {
      if (!o.select.empty()) return usage("--select is given twice: list every item in one --select");
      if (!value(o.select) || o.select.empty()) return usage("--select takes all or ADDR|MAC|SERIAL[,...]");
    } else if (o.kind == CommandKind::SetIp && (a == "--dhcp" || a == "--apipa" || a == "--static")) {
      const Addressing addressing = a == "--dhcp"    ? Addressing::Dhcp
                                    : a == "--apipa" ? Addressing::Apipa
                                                     : Addressing::Static;
      if (o.addressing && o.addressing != addressing) return usage("choose one of --static, --dhcp, --apipa");
      o.addressing = addressing;
      if (addressing == Addressing::Static) {
        if (o.have_address) return usage("--static is given twice");
        if (!value(v)) return usage("--static takes a dotted IPv4 address");
        if (!ParseTypedAddress(v, o.address, error, "--static takes a dotted IPv4 address")) return usage(error);
        o.have_address = true;
      }
    } else if (o.kind == CommandKind::SetIp && (a == "--mask" || a == "--gateway")) {
      if (a == "--mask" ? o.have_mask : o.have_gateway) return usage(a + " is given twice");
      uint32_t& target = a == "--mask" ? o.mask : o.gateway;
      if (!value(v)) return usage(a + " takes a dotted IPv4 address");
      if (!ParseTypedAddress(v, target, error, a + " takes a dotted IPv4 address")) return usage(error);
      (a == "--mask" ? o.have_mask : o.have_gateway) = true;
    } else if (o.kind == CommandKind::SetTime && (a == "--ntp" || a == "--from-pc")) {
      if (o.time) return usage("choose one of --ntp SERVER[,SERVER] and --from-pc, once");
      TimeSetting time;
      time.ntp = a == "--ntp";
      if (time.ntp) {
        if (!value(v)) return usage("--ntp takes SERVER[,SERVER]: dotted IPv4 addresses or host names");
        // Nothing goes to any camera unless every name is one.
        if (!ParseNtpServers(v, time.servers, error)) return usage("--ntp: " + error + "; nothing was sent");
      }
      o.time = std::move(time);
    } else if ((o.kind == CommandKind::FirmwareUpdate || o.kind == CommandKind::HttpCommand) && !have_argument &&
               (a.empty() || a[0] != '-' || o.kind == CommandKind::HttpCommand)) {
      o.argument = a;
      have_argument = true;
    } else {
      return usage("unknown option for " + command + ": " + a);
    }
  }
  if (o.select.empty()) return usage(command + " needs --select all|ADDR|MAC|SERIAL[,...]");
  if (o.discovery.format == OutputFormat::kTsv) return usage("--tsv goes with discover only");
  {
    // The form of --select is judged before anything goes on the network.
    std::vector<CameraRecord*> none;
    std::vector<std::string> unmatched;
    std::string error;
    if (!SelectCameras(o.select, {}, none, unmatched, error)) return usage(error);
  }
  if (o.kind == CommandKind::FirmwareUpdate && !have_argument) return usage("firmware needs a FILE");
  if (o.kind == CommandKind::HttpCommand && !have_argument) return usage("http needs a PATH");
  if (o.kind == CommandKind::SetTime && !o.time) return usage("set-time needs --ntp SERVER[,SERVER] or --from-pc");
  if (o.kind == CommandKind::SetIp) {
    if (!o.addressing) return usage("set-ip needs --static ADDR --mask MASK --gateway GW, --dhcp or --apipa");
    if (o.addressing == Addressing::Static && !(o.have_address && o.have_mask && o.have_gateway))
      return usage("set-ip --static needs --mask and --gateway too");
    if (o.addressing != Addressing::Static && (o.have_mask || o.have_gateway))
      return usage("--mask and --gateway go with --static only");
    // What can be judged before the cameras are known; the whole plan is judged below.
    if (o.addressing == Addressing::Static) {
      const IpPlanCheck check = CheckStaticIpPlan(o.address, 1, o.mask, o.gateway);
      if (check.field != IpField::kNone) return usage(check.reason);
    }
  }
  if (!o.yes && !interactive) return usage("not on a terminal: add --yes to act without confirmation");

  // The image is read whole before anything goes on the network; every job shares it.
  BatchPlan plan;
  plan.kind = o.kind;
  if (o.kind == CommandKind::FirmwareUpdate) {
    if (!ReadFirmwareImage(o.argument, plan.firmware)) return usage("Could not read firmware file: " + o.argument);
  }

  std::string error;
  CameraSession session;
  // Every change goes into the change log (the state folder's changes.log and the journal).
  session.SetChangeRecorder(std::make_unique<StateChangeLog>());
  if (!LoadCliCredentials(o.discovery, session, err, error)) return usage(error);
  auto records = RunCliDiscovery(session, o.discovery, err, error);
  if (!records) return cannot_run(error);

  std::vector<CameraRecord*> selected;
  std::vector<std::string> unmatched;
  std::vector<CameraRecord*> left_out;
  std::vector<AmbiguousItem> ambiguous;
  if (!SelectCameras(o.select, *records, selected, unmatched, error, &left_out, &ambiguous)) return usage(error);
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
    return kExitUsage;
  }
  // "all" leaves out a camera whose reply named an address other than its sender's, or one
  // that is never contacted: it gets a request only when the user names it.
  for (const CameraRecord* r : left_out)
    err << "not selected: " << EscapeForTerminal(r->ip_address) << " (" << AddressCheckText(r->address_trust)
        << ", the reply came from " << EscapeForTerminal(r->reply_source) << ")\n";
  if (selected.empty()) return usage("no camera found");
  if (o.kind == CommandKind::SetIp && o.addressing == Addressing::Static) {
    const auto count = static_cast<uint32_t>(selected.size());
    const IpPlanCheck check = CheckStaticIpPlan(o.address, count, o.mask, o.gateway);
    if (check.field != IpField::kNone) return usage(check.reason + " Nothing was sent.");
    err << "set-ip: " << DescribeStaticIpPlan(o.address, count, o.mask, o.gateway) << "\n";
  }

  if (!o.yes) {
    // The plan, camera by camera, before the question: what will happen to which camera.
    err << PlanText(o, selected);
    err << Caption(o.kind) << " " << selected.size() << (selected.size() == 1 ? " camera" : " cameras") << "? [y/N] "
        << std::flush;
    std::string answer;
    std::getline(in, answer);
    if (answer != "y" && answer != "Y" && answer != "yes") return usage("cancelled; nothing was sent");
  }

  std::vector<std::string> addresses;
  for (CameraRecord* c : selected) addresses.emplace_back(c->ip_address);
  // Checks are on for a person at a terminal, off for scripts, unless the options say.
  const bool out_terminal = &out == &std::cout && IsTerminal(STDOUT_FILENO);
  const bool err_terminal = &err == &std::cerr && IsTerminal(STDERR_FILENO);
  const bool check = o.verify.value_or(interactive && IsTerminal(STDOUT_FILENO)) && HasCheck(o.kind);
  BatchPrinterSettings settings;
  settings.kind = o.kind;
  settings.addresses = addresses;
  settings.check = check;
  settings.json = o.discovery.format == OutputFormat::kJson;  // --json, taken with the discovery options
  settings.out_terminal = out_terminal;
  settings.finish_order = out_terminal;
  settings.status_line = err_terminal;
  settings.status_columns = TerminalColumns(STDERR_FILENO);
  BatchPrinter printer(out, err, std::move(settings));  // outlives the run, which it observes
  plan.check = check;
  plan.check_limits.back_limit_ms = o.check_limit_s * 1000;
  if (o.kind == CommandKind::SetTime) {
    plan.time = *o.time;
  } else if (o.kind == CommandKind::HttpCommand) {
    plan.http_path = o.argument;
  } else if (o.kind == CommandKind::SetIp) {
    plan.addressing = *o.addressing;
    plan.first_address = o.address;
    plan.mask = HostToNet(o.mask);
    plan.gateway = HostToNet(o.gateway);
  }
  BatchRun run(session, std::move(plan), &printer);
  if (!run.Start(selected)) return cannot_run("the command threads could not be started");
  const std::vector<CommandRow> rows = printer.PrintUntilEnded();
  run.Wait();
  if (const std::string summary = CheckSummaryLine(rows); !summary.empty()) err << summary << "\n";
  if (const size_t basic = run.Summary().basic_refused; basic > 0) err << BasicRefusedNote(basic) << "\n";
  // The cameras' results stand as they are; the log's failure is told once, beside them.
  if (const std::string log_error = run.Summary().change_log_error; !log_error.empty())
    err << "orvandel-cli: the change log could not be written: " << EscapeForTerminal(log_error) << "\n";
  const size_t changed = ReportKeyRefusals(session, err);
  return printer.AllAsAsked() && changed == 0 ? kExitOk : kExitFailed;
}

}  // namespace orv::cli
