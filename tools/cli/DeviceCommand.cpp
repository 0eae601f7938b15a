#include "DeviceCommand.h"

#include <openssl/crypto.h>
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
#include "DryRun.h"
#include "PasswordFiles.h"
#include "PlanCommand.h"
#include "Selection.h"
#include "Terminal.h"
#include "Usage.h"
#include "base/Ipv4.h"
#include "export/TextSafety.h"
#include "ops/BatchRun.h"
#include "ops/ChangeLog.h"
#include "ops/DeviceCommands.h"
#include "ops/FirmwareImage.h"
#include "ops/NewPasswords.h"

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
  std::string plan_file;                  // set-ip --plan: each camera's own settings
  std::vector<AddressPlanRow> plan_rows;  // read before the discovery
  std::optional<TimeSetting> time;        // set-time: --from-pc or --ntp
  std::string select;
  bool yes = false;
  std::optional<bool> verify;  // unset: on when run by a person at a terminal
  int check_limit_s = 300;
  size_t max_parallel = 0;         // firmware: 0, every upload at once
  size_t stop_after_failures = 0;  // firmware: 0, never stop
  DiscoveryOptions discovery;
  // set-password
  std::string user;
  std::string new_password_file;  // "-": standard input
  bool generate = false;
  std::string new_netrc;
  bool dry_run = false;  // --dry-run: judged as a real run is, then nothing sent
};

// set-password: the cameras reached over plain HTTP (where the new password would be
// readable) that have no word for it (--allow-basic).
size_t PlainHttpCameras(const std::vector<CameraRecord*>& selected, const SessionCredentials& credentials,
                        bool https_first) {
  size_t plain = 0;
  for (const CameraRecord* c : selected)
    if (PasswordTravelsInClear(*c, https_first) && !credentials.For(*c).plain_basic) ++plain;
  return plain;
}

// set-password --generate: the new netrc's entries, one per selected camera: the new password
// where the check logged in with it, else the account it still answers to, with a comment.
std::vector<NetrcLine> NewNetrcLines(const BatchRun& run, const SessionCredentials& credentials,
                                     const PasswordPlan& passwords, size_t& took) {
  std::vector<NetrcLine> lines;
  took = 0;
  for (size_t i = 0; i < run.Cameras().size(); ++i) {
    const CameraRecord& c = *run.Cameras()[i];
    const BatchCameraOutcome outcome = run.Outcome(i);
    const bool verified = outcome.check && outcome.check->outcome == CheckOutcome::kVerified;
    NetrcLine line;
    line.machine = c.mac_text[0] ? std::string(c.mac_text) : std::string(c.ip_address);
    if (verified && passwords.For(i)) {
      ++took;
      line.login = passwords.user;
      line.password = *passwords.For(i);
    } else {
      const DeviceCredentials old = credentials.For(c);
      line.login = old.user;
      line.password = old.password;
      line.comment = "kept the old password: " + EscapeForTerminal(c.ip_address) + " " +
                     OutcomeText(outcome.result, outcome.check ? &*outcome.check : nullptr);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

bool ParseSeconds(const std::string& text, int& seconds) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  seconds = std::stoi(text);
  return seconds >= 1 && seconds <= 86400;
}

// A whole number from 1 to `most`, as typed.
bool ParseCount(const std::string& text, size_t most, size_t& count) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  count = std::stoul(text);
  return count >= 1 && count <= most;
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
    case CommandKind::SetPassword:
      return "Change the password on";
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

// "at most 2 uploads at a time; no new upload after 2 failures".
std::string WavesText(const CommandOptions& o) {
  std::string text;
  if (o.max_parallel > 0)
    text = "at most " + std::to_string(o.max_parallel) + (o.max_parallel == 1 ? " upload" : " uploads") + " at a time";
  if (o.stop_after_failures > 0)
    text += (text.empty() ? "" : "; ") + std::string("no new upload after ") + std::to_string(o.stop_after_failures) +
            (o.stop_after_failures == 1 ? " failure" : " failures");
  return text;
}

}  // namespace

bool IsDeviceCommand(const std::string& command) {
  return command == "reboot" || command == "reset" || command == "firmware" || command == "set-ip" ||
         command == "http" || command == "set-password" || command == "set-time";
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
  else if (command == "set-password")
    o.kind = CommandKind::SetPassword;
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
    } else if (a == "--dry-run") {
      o.dry_run = true;
    } else if (a == "--verify" || a == "--no-verify") {
      o.verify = a == "--verify";
    } else if (a == "--check-limit") {
      if (!value(v) || !ParseSeconds(v, o.check_limit_s)) return usage("--check-limit takes seconds from 1 to 86400");

    } else if (o.kind == CommandKind::FirmwareUpdate && (a == "--max-parallel" || a == "--stop-after-failures")) {
      const bool parallel = a == "--max-parallel";
      size_t& target = parallel ? o.max_parallel : o.stop_after_failures;
      if (target != 0) return usage(a + " is given twice");
      if (!value(v) || !ParseCount(v, 100000, target)) return usage(a + " takes a whole number from 1 to 100000");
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
    } else if (o.kind == CommandKind::SetIp && a == "--plan") {
      if (!o.plan_file.empty()) return usage("--plan is given twice");
      if (!value(o.plan_file) || o.plan_file.empty()) return usage("--plan takes a CSV FILE");
    } else if (o.kind == CommandKind::SetIp && (a == "--mask" || a == "--gateway")) {
      if (a == "--mask" ? o.have_mask : o.have_gateway) return usage(a + " is given twice");
      uint32_t& target = a == "--mask" ? o.mask : o.gateway;
      if (!value(v)) return usage(a + " takes a dotted IPv4 address");
      if (!ParseTypedAddress(v, target, error, a + " takes a dotted IPv4 address")) return usage(error);
      (a == "--mask" ? o.have_mask : o.have_gateway) = true;
    } else if (o.kind == CommandKind::SetPassword &&
               (a == "--user" || a == "--new-password-file" || a == "--new-netrc" || a == "--generate")) {
      if (a == "--generate") {
        if (o.generate) return usage("--generate is given twice");
        o.generate = true;
      } else {
        std::string& target = a == "--user" ? o.user : a == "--new-password-file" ? o.new_password_file : o.new_netrc;
        if (!target.empty()) return usage(a + " is given twice");
        if (!value(target) || target.empty()) return usage(a + (a == "--user" ? " takes a NAME" : " takes a FILE"));
      }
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
  if (!o.plan_file.empty()) {
    // The plan names its cameras and their settings: nothing else may.
    if (!o.select.empty() || o.addressing || o.have_mask || o.have_gateway)
      return usage(
          "set-ip --plan names the cameras and their settings: leave out --select, --static, --dhcp, "
          "--apipa, --mask and --gateway");
    std::string error;
    if (!ReadPlanFile(o.plan_file, o.plan_rows, error)) return usage(error);
  } else if (o.select.empty()) {
    return usage(command + " needs --select all|ADDR|MAC|SERIAL[,...]");
  } else if (o.select[0] == '@') {
    // The items one per line, from a file or (@-) standard input, which then holds no answer.
    if (o.select == "@-" && !o.yes) return usage("--select @- reads the items from stdin: add --yes");
    std::string error;
    const std::string source = o.select;
    if (!ReadSelectionFile(source, in, o.select, error)) return usage(error);
  }
  if (o.discovery.format == OutputFormat::kTsv) return usage("--tsv goes with discover only");
  if (o.plan_file.empty()) {
    // The form of --select is judged before anything goes on the network.
    std::vector<CameraRecord*> none;
    std::vector<std::string> unmatched;
    std::string error;
    if (!SelectCameras(o.select, {}, none, unmatched, error)) return usage(error);
  }
  if (o.kind == CommandKind::FirmwareUpdate && !have_argument) return usage("firmware needs a FILE");
  if (o.kind == CommandKind::HttpCommand && !have_argument) return usage("http needs a PATH");
  if (o.kind == CommandKind::SetTime && !o.time) return usage("set-time needs --ntp SERVER[,SERVER] or --from-pc");
  if (o.kind == CommandKind::SetIp && o.plan_file.empty()) {
    if (!o.addressing)
      return usage("set-ip needs --static ADDR --mask MASK --gateway GW, --dhcp, --apipa or --plan FILE");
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
  if (o.kind == CommandKind::SetPassword) {
    std::string reason;
    if (o.user.empty()) return usage("set-password needs --user NAME");
    if (!AcceptableUserName(o.user, reason)) return usage("--user: " + reason);
    if (o.new_password_file.empty() == !o.generate)
      return usage("set-password needs one of --new-password-file FILE and --generate --new-netrc FILE");
    if (o.generate && o.new_netrc.empty()) return usage("--generate needs --new-netrc FILE (where the passwords go)");
    if (!o.generate && !o.new_netrc.empty()) return usage("--new-netrc goes with --generate");
    if (o.new_password_file == "-" && !o.yes && !interactive && !o.dry_run)
      return usage("the new password comes from standard input: add --yes");
  }
  // A dry run asks nothing: it sends nothing.
  if (!o.yes && !interactive && !o.dry_run) return usage("not on a terminal: add --yes to act without confirmation");

  // The image is read whole before anything goes on the network; every job shares it.
  BatchPlan plan;
  plan.kind = o.kind;
  if (o.kind == CommandKind::FirmwareUpdate) {
    if (!ReadFirmwareImage(o.argument, plan.firmware)) return usage("Could not read firmware file: " + o.argument);
    plan.max_parallel = o.max_parallel;
    plan.stop_after_failures = o.stop_after_failures;
  }
  // The new password, or where the generated ones go, is judged before anything is sent.
  if (o.kind == CommandKind::SetPassword) {
    plan.password.user = o.user;
    std::string error;
    if (o.generate && !NewNetrcPathFree(o.new_netrc, error)) return usage(error + ". Nothing was sent.");
    if (!o.generate) {
      std::string password;
      if (!ReadNewPassword(o.new_password_file, in, interactive, err, password, error))
        return usage(error + ". Nothing was sent.");
      plan.password.passwords.push_back(std::move(password));
    }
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
  if (!o.plan_file.empty()) {
    // Every row judged and printed; a plan with a fault sends nothing.
    if (!PlanCameras(o.plan_rows, *records, o.plan_file, err, selected, plan.settings)) return kExitUsage;
  } else if (!SelectCameras(o.select, *records, selected, unmatched, error, &left_out, &ambiguous)) {
    return usage(error);
  }
  if (ReportSelectionFaults(err, unmatched, ambiguous, left_out)) return kExitUsage;
  if (selected.empty()) return usage("no camera found");
  if (o.kind == CommandKind::SetIp && o.addressing == Addressing::Static && plan.settings.empty()) {
    const auto count = static_cast<uint32_t>(selected.size());
    const IpPlanCheck check = CheckStaticIpPlan(o.address, count, o.mask, o.gateway);
    if (check.field != IpField::kNone) return usage(check.reason + " Nothing was sent.");
    err << "set-ip: " << DescribeStaticIpPlan(o.address, count, o.mask, o.gateway) << "\n";
  }
  if (o.kind == CommandKind::FirmwareUpdate) {
    // Which image goes out, so that it can be told from any other, before anything is sent.
    err << "firmware: " << EscapeForTerminal(o.argument) << ", " << plan.firmware.size() << " bytes, SHA-256 "
        << FirmwareImageSha256(plan.firmware) << "\n";
    if (o.max_parallel > 0 || o.stop_after_failures > 0) err << "firmware: " << WavesText(o) << "\n";
  }
  if (o.kind == CommandKind::SetPassword) {
    if (const size_t plain = PlainHttpCameras(selected, session.Credentials(), o.discovery.https_first); plain > 0) {
      err << "orvandel-cli: " << plain << (plain == 1 ? " camera is" : " cameras are")
          << " reached over plain HTTP, where anyone on the network can read the new password (it travels in the "
             "request): add --allow-basic to send it anyway, or reach them over HTTPS (--https)\n"
          << "orvandel-cli: nothing was sent\n";
      return kExitUsage;
    }
    // Generated before anything is sent: a failure sends nothing.
    if (o.generate && !o.dry_run && !GeneratePasswords(selected.size(), plan.password.passwords))
      return cannot_run("no random bytes for the new passwords (libcrypto); nothing was sent");
  }

  // What the batch does to each camera, as it will be started below.
  if (o.kind == CommandKind::SetTime) {
    plan.time = *o.time;
  } else if (o.kind == CommandKind::HttpCommand) {
    plan.http_path = o.argument;
  } else if (o.kind == CommandKind::SetIp && !plan.settings.empty()) {
    plan.addressing = Addressing::Static;  // each camera's own, in plan.settings
  } else if (o.kind == CommandKind::SetIp) {
    plan.addressing = *o.addressing;
    plan.first_address = o.address;
    plan.mask = HostToNet(o.mask);
    plan.gateway = HostToNet(o.gateway);
  }
  if (o.dry_run) {
    PrintDryRun(out, o.discovery.format == OutputFormat::kJson, plan, {o.argument, o.generate, o.discovery.https_first},
                selected);
    err << "dry run: " << selected.size() << (selected.size() == 1 ? " camera" : " cameras")
        << " selected; nothing was sent\n";
    for (std::string& p : plan.password.passwords) OPENSSL_cleanse(p.data(), p.size());
    return kExitOk;
  }

  if (!o.yes) {
    // The plan, camera by camera, before the question: what will happen to which camera
    // (an address plan was printed whole already).
    if (plan.settings.empty()) err << PlanText(o, selected);
    err << Caption(o.kind) << " " << selected.size() << (selected.size() == 1 ? " camera" : " cameras") << "? [y/N] "
        << std::flush;
    std::string answer;
    std::getline(in, answer);
    if (answer != "y" && answer != "Y" && answer != "yes") return usage("cancelled; nothing was sent");
  }

  std::vector<std::string> addresses, macs;
  for (CameraRecord* c : selected) {
    addresses.emplace_back(c->ip_address);
    macs.push_back(FormatKnownMac(c->mac));
  }
  // Checks are on for a person at a terminal, off for scripts, unless the options say.
  const bool out_terminal = &out == &std::cout && IsTerminal(STDOUT_FILENO);
  const bool err_terminal = &err == &std::cerr && IsTerminal(STDERR_FILENO);
  // A new password is always checked (a login with it), whatever --verify says.
  const bool check =
      (o.verify.value_or(interactive && IsTerminal(STDOUT_FILENO)) || o.kind == CommandKind::SetPassword) &&
      HasCheck(o.kind);
  BatchPrinterSettings settings;
  settings.kind = o.kind;
  settings.addresses = addresses;
  settings.macs = macs;
  settings.check = check;
  settings.json = o.discovery.format == OutputFormat::kJson;  // --json, taken with the discovery options
  settings.out_terminal = out_terminal;
  settings.finish_order = out_terminal;
  settings.status_line = err_terminal;
  settings.status_columns = TerminalColumns(STDERR_FILENO);
  BatchPrinter printer(out, err, std::move(settings));  // outlives the run, which it observes
  plan.check = check;
  plan.check_limits.back_limit_ms = o.check_limit_s * 1000;
  // The generated passwords stay here too, for the new netrc file; wiped at the end.
  PasswordPlan generated;
  if (o.generate) generated = plan.password;
  BatchRun run(session, std::move(plan), &printer);
  if (!run.Start(selected)) {
    generated.Wipe();
    return cannot_run("the command threads could not be started");
  }
  const std::vector<CommandRow> rows = printer.PrintUntilEnded();
  run.Wait();
  bool netrc_written = true;
  if (o.generate) {
    size_t took = 0;
    std::vector<NetrcLine> lines = NewNetrcLines(run, session.Credentials(), generated, took);
    std::string text = NetrcText(lines, "# orvandel-cli set-password --user " + o.user + ": " + std::to_string(took) +
                                            " of " + std::to_string(lines.size()) + " cameras took a new password\n");
    std::string write_error;
    netrc_written = WriteNewPrivateFile(o.new_netrc, text, write_error);
    if (netrc_written)
      err << "set-password: " << took << " of " << lines.size() << " cameras took their new password; "
          << EscapeForTerminal(o.new_netrc) << " holds the account of each (the others' old one)\n";
    else
      err << "orvandel-cli: the new passwords could not be written: " << EscapeForTerminal(write_error)
          << "; the cameras that took one no longer answer to the old password\n";
    OPENSSL_cleanse(text.data(), text.size());
    for (NetrcLine& l : lines) OPENSSL_cleanse(l.password.data(), l.password.size());
    generated.Wipe();
  }
  if (const std::string summary = CheckSummaryLine(rows); !summary.empty()) err << summary << "\n";
  if (const size_t basic = run.Summary().basic_refused; basic > 0) err << BasicRefusedNote(basic) << "\n";
  // The cameras' results stand as they are; the log's failure is told once, beside them.
  if (const std::string log_error = run.Summary().change_log_error; !log_error.empty())
    err << "orvandel-cli: the change log could not be written: " << EscapeForTerminal(log_error) << "\n";
  if (const BatchSummary summary = run.Summary(); summary.stopped)
    err << "firmware: stopped after " << o.stop_after_failures
        << (o.stop_after_failures == 1 ? " failure; " : " failures; ") << summary.not_started
        << (summary.not_started == 1 ? " camera" : " cameras") << " not started\n";
  const size_t changed = ReportKeyRefusals(session, err);
  return printer.AllAsAsked() && changed == 0 && netrc_written ? kExitOk : kExitFailed;
}

}  // namespace orv::cli
