#include "CWinFirewallXpSp2.h"

#include <unistd.h>

#include <QAtomicInt>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace orv {
namespace {

constexpr int kUfwTimeoutMs = 60000;  // pkexec waits for the user's password

UfwLocations& Locations() {
  static UfwLocations locations;
  return locations;
}

QString UfwProgram() {
  if (!Locations().program.isEmpty()) return Locations().program;
  return QStandardPaths::findExecutable("ufw", {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

QString ConnectionName() {
  static QAtomicInt counter;
  return QStringLiteral("orvandel-firewall-%1").arg(counter.fetchAndAddRelaxed(1));
}

}  // namespace

QString FirewallProtocolName(int protocol) {
  if (protocol == NET_FW_IP_PROTOCOL_UDP) return QStringLiteral("udp");
  if (protocol == NET_FW_IP_PROTOCOL_TCP) return QStringLiteral("tcp");
  return {};
}

CWinFirewallXpSp2::CWinFirewallXpSp2()
    : bus(QDBusConnection::connectToBus(QDBusConnection::SystemBus, ConnectionName())) {
  bus_connected = bus.isConnected();
}

CWinFirewallXpSp2::~CWinFirewallXpSp2() {
  profile.reset();
  QDBusConnection::disconnectFromBus(bus.name());
}

void CWinFirewallXpSp2::SetUfwLocationsForTesting(const UfwLocations& locations) { Locations() = locations; }

bool CWinFirewallXpSp2::UfwActive() {
  if (UfwProgram().isEmpty()) return false;
  QFile conf(Locations().conf);
  if (!conf.open(QIODevice::ReadOnly)) return false;
  while (!conf.atEnd()) {
    const QByteArray line = conf.readLine().trimmed();
    if (line.startsWith("ENABLED=")) {
      const QByteArray value = line.mid(8).replace('"', "").replace('\'', "").toLower();
      return value == "yes";
    }
  }
  return false;
}

bool CWinFirewallXpSp2::Initialize() {
  Uninitialize();
  if (!UfwActive()) return false;
  profile = UfwProfile{UfwProgram()};
  return true;
}

void CWinFirewallXpSp2::Uninitialize() { profile.reset(); }

QString CWinFirewallXpSp2::FirewallName() const { return profile ? QStringLiteral("ufw") : QString(); }

bool CWinFirewallXpSp2::IsFirewallOn() { return profile && UfwActive(); }

bool CWinFirewallXpSp2::SetFirewallOn(bool) { return false; }

bool CWinFirewallXpSp2::SetBlockInbound(bool) { return false; }

bool CWinFirewallXpSp2::RemoveApplication(const QString&) { return false; }

RuleSpot::State CWinFirewallXpSp2::QueryUfwRule(int port, const QString& protocol) const {
  // The rules file is root's; without root the answer is unknown rather than a prompt.
  QFile rules(Locations().rules);
  if (!rules.open(QIODevice::ReadOnly)) return RuleSpot::State::kUnknown;
  const QByteArray wanted =
      QStringLiteral("-A ufw-user-input -p %1 --sport %2 -j ACCEPT").arg(protocol).arg(port).toUtf8();
  while (!rules.atEnd())
    if (rules.readLine().trimmed() == wanted) return RuleSpot::State::kPresent;
  return RuleSpot::State::kMissing;
}

bool CWinFirewallXpSp2::RunUfw(const QStringList& arguments) const {
  if (!profile) return false;
  QProcess process;
  // Never through a shell: the program and each argument as they are.
  if (::geteuid() == 0)
    process.start(profile->program, arguments);
  else
    process.start(Locations().pkexec, QStringList{profile->program} + arguments);
  if (!process.waitForStarted(3000)) return false;
  if (!process.waitForFinished(kUfwTimeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool CWinFirewallXpSp2::FindException(int protocol, int port, const QString&) {
  survey_.clear();
  const QString name = FirewallProtocolName(protocol);
  if (!profile || name.isEmpty()) return false;
  // A ufw rule is saved and running at once, and has nothing to re-enable.
  survey_.push_back(RuleSpot{QString(), true, QueryUfwRule(port, name), false});
  return survey_.back().state == RuleSpot::State::kPresent;
}

bool CWinFirewallXpSp2::AddException(const QString&, int protocol, int port, const QString& path) {
  if (FindException(protocol, port, path)) return true;
  if (survey_.empty()) return false;
  RuleSpot& spot = survey_.back();
  // Adding when we could not look would ask for a password at every start.
  if (spot.state == RuleSpot::State::kUnknown && !interactive_queries_) return false;
  if (!RunUfw({"allow", "proto", FirewallProtocolName(protocol), "from", "any", "port", QString::number(port)}))
    return false;
  spot.state = RuleSpot::State::kPresent;
  spot.added = true;
  return true;
}

bool CWinFirewallXpSp2::RemovePort(const QString&, int protocol, int port) {
  const QString name = FirewallProtocolName(protocol);
  if (!profile || name.isEmpty()) return false;
  return RunUfw({"delete", "allow", "proto", name, "from", "any", "port", QString::number(port)});
}

}  // namespace orv
