#include "FirewallException.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>

#include "CWinFirewallVista.h"

namespace orv {

bool IsFirewallOsSupported() {
  if (CWinFirewallXpSp2::UfwActive()) return true;
  const QString name = QStringLiteral("orvandel-firewall-probe");
  bool running = false;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
    running =
        bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(FirewalldPolicy::kService).value();
  }
  QDBusConnection::disconnectFromBus(name);
  return running;
}

QString FirewallExceptionName(const QString& executable_path) {
  const QString file = QFileInfo(executable_path).fileName();
  const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? file.left(dot) : file;
}

void AddFirewallException() {
  if (!IsFirewallOsSupported()) return;
  CWinFirewallVista firewall;
  if (firewall.Initialize()) {
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // The rule is for the cameras' source port: the firewall knows no applications.
    firewall.AddException(FirewallExceptionName(path), NET_FW_IP_PROTOCOL_UDP, kCameraReplySourcePort, QString());
  }
}

}  // namespace orv
