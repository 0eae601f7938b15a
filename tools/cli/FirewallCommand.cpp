#include "FirewallCommand.h"

#include <QCoreApplication>
#include <memory>

#include "CWinFirewallVista.h"
#include "FirewallException.h"
#include "Usage.h"

namespace orv::cli {
namespace {

const char* StateText(RuleSpot::State state) {
  switch (state) {
    case RuleSpot::State::kPresent:
      return "present";
    case RuleSpot::State::kMissing:
      return "missing";
    case RuleSpot::State::kUnknown:
      return "unknown (not readable without authorisation)";
  }
  return "";
}

}  // namespace

int FirewallMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool check = false;
  for (const std::string& a : args) {
    if (a == "--check") {
      check = true;
    } else {
      err << "orvandel-cli: unknown option for firewall: " << a << "\n"
          << "usage: orvandel-cli firewall [--check]\n";
      return kExitUsage;
    }
  }
  // The bus needs an application object; the tool has none of its own.
  std::unique_ptr<QCoreApplication> app;
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "orvandel-cli";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  if (!IsFirewallOsSupported()) {
    out << "firewall: none (neither firewalld running nor ufw enabled)\n";
    return kExitNoFirewall;
  }
  CWinFirewallVista firewall;
  // Asked for on purpose: reading the rules may ask for the password too.
  firewall.SetInteractiveQueries(true);
  if (!firewall.Initialize()) {
    out << "firewall: none (neither firewalld running nor ufw enabled)\n";
    return kExitNoFirewall;
  }
  out << "firewall: " << firewall.FirewallName().toStdString() << "\n";
  bool ok = false;
  if (check) {
    firewall.FindException(NET_FW_IP_PROTOCOL_UDP, kCameraReplySourcePort, QString());
    ok = !firewall.LastSurvey().empty();
    for (const RuleSpot& s : firewall.LastSurvey()) ok = ok && s.state == RuleSpot::State::kPresent;
  } else {
    ok = firewall.AddException(QStringLiteral("orvandel"), NET_FW_IP_PROTOCOL_UDP, kCameraReplySourcePort, QString());
  }
  for (const RuleSpot& s : firewall.LastSurvey()) {
    out << "udp source port " << kCameraReplySourcePort;
    if (!s.zone.isEmpty()) out << ", zone " << s.zone.toStdString();
    out << (s.permanent ? ", saved" : ", running") << ": " << StateText(s.state) << (s.added ? " (added)" : "") << "\n";
  }
  out << "rule: " << (ok ? "in place" : check ? "not in place" : "could not be put in place") << "\n";
  return ok ? kExitOk : kExitFailed;
}

}  // namespace orv::cli
