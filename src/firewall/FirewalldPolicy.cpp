#include "FirewalldPolicy.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QMap>
#include <algorithm>

#include "PolkitCheck.h"

namespace orv {
namespace {

constexpr char kPath[] = "/org/fedoraproject/FirewallD1";
constexpr char kConfigPath[] = "/org/fedoraproject/FirewallD1/config";
constexpr char kInterface[] = "org.fedoraproject.FirewallD1";
constexpr char kZoneInterface[] = "org.fedoraproject.FirewallD1.zone";
constexpr char kConfigInterface[] = "org.fedoraproject.FirewallD1.config";
constexpr char kConfigZoneInterface[] = "org.fedoraproject.FirewallD1.config.zone";

// The daemon's authorisation actions: reading its state, reading the running rules, and
// everything that touches the saved configuration or changes anything.
constexpr char kActionInfo[] = "org.fedoraproject.FirewallD1.info";
constexpr char kActionConfigInfo[] = "org.fedoraproject.FirewallD1.config.info";
constexpr char kActionConfig[] = "org.fedoraproject.FirewallD1.config";

constexpr int kCallTimeoutMs = 2000;     // one call that does not involve the user
constexpr int kBudgetMs = 5000;          // all such calls of one step together
constexpr int kPromptTimeoutMs = 60000;  // a call that waits for the user's password

bool IsError(const QDBusMessage& m, const char* what) {
  return m.type() == QDBusMessage::ErrorMessage && m.errorMessage().startsWith(QLatin1String(what));
}

}  // namespace

FirewalldPolicy::FirewalldPolicy(const QDBusConnection& bus, bool interactive_queries)
    : bus_(bus), interactive_queries_(interactive_queries) {
  budget_.start();
}

bool FirewalldPolicy::IsRunning(const QDBusConnection& bus) {
  if (!bus.isConnected() || !bus.interface()) return false;
  // Only a running daemon counts: asking an activatable but stopped one would start it.
  if (!bus.interface()->isServiceRegistered(kService).value()) return false;
  const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, "getDefaultZone"),
                                      QDBus::Block, kCallTimeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

int FirewalldPolicy::Remaining() const { return int(std::max<qint64>(0, kBudgetMs - budget_.elapsed())); }

QDBusMessage FirewalldPolicy::Call(QDBusMessage message, const QString& action, Need need) {
  const int remaining = Remaining();
  if (remaining == 0) return message.createErrorReply(QDBusError::Timeout, "firewall step out of time");
  const Authorization auth = CheckAuthorization(bus_, action, std::min(kCallTimeoutMs, remaining));
  if (auth == Authorization::kDenied)
    return message.createErrorReply(QDBusError::AccessDenied, "not authorized: " + action);
  if (auth == Authorization::kAllowed) {
    message.setInteractiveAuthorizationAllowed(false);
    return bus_.call(message, QDBus::Block, std::min(kCallTimeoutMs, Remaining()));
  }
  // Authorisation would prompt: never for a silent query.
  if (need == Need::kQuery && !interactive_queries_)
    return message.createErrorReply(QDBusError::AccessDenied, "would prompt: " + action);
  message.setInteractiveAuthorizationAllowed(true);
  const QDBusMessage reply = bus_.call(message, QDBus::Block, kPromptTimeoutMs);
  budget_.restart();  // the time spent by the user does not count against the firewall
  return reply;
}

std::optional<QStringList> FirewalldPolicy::Zones() {
  QStringList zones;
  const QDBusMessage def =
      Call(QDBusMessage::createMethodCall(kService, kPath, kInterface, "getDefaultZone"), kActionInfo, Need::kQuery);
  if (def.type() != QDBusMessage::ReplyMessage || def.arguments().isEmpty()) return std::nullopt;
  zones << def.arguments().at(0).toString();

  const QDBusMessage active = Call(QDBusMessage::createMethodCall(kService, kPath, kZoneInterface, "getActiveZones"),
                                   kActionInfo, Need::kQuery);
  if (active.type() == QDBusMessage::ReplyMessage && !active.arguments().isEmpty()) {
    // a{sa{sas}}: zone -> {"interfaces": [...], "sources": [...]}
    const QDBusArgument arg = active.arguments().at(0).value<QDBusArgument>();
    QMap<QString, QMap<QString, QStringList>> map;
    arg >> map;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
      if (!zones.contains(it.key())) zones << it.key();
  }
  zones.removeAll(QString());
  if (zones.isEmpty()) return std::nullopt;
  return zones;
}

std::optional<QString> FirewalldPolicy::ConfigZonePath(const QString& zone, Need need) {
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kConfigPath, kConfigInterface, "getZoneByName");
  m << zone;
  const QDBusMessage reply = Call(m, kActionConfig, need);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return reply.arguments().at(0).value<QDBusObjectPath>().path();
}

RuleSpot::State FirewalldPolicy::Query(const QString& zone, bool permanent, int port, const QString& protocol) {
  QDBusMessage reply;
  if (permanent) {
    const auto path = ConfigZonePath(zone, Need::kQuery);
    if (!path) return RuleSpot::State::kUnknown;
    QDBusMessage m = QDBusMessage::createMethodCall(kService, *path, kConfigZoneInterface, "querySourcePort");
    m << QString::number(port) << protocol;
    reply = Call(m, kActionConfig, Need::kQuery);
  } else {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kZoneInterface, "querySourcePort");
    m << zone << QString::number(port) << protocol;
    reply = Call(m, kActionConfigInfo, Need::kQuery);
  }
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return RuleSpot::State::kUnknown;
  return reply.arguments().at(0).toBool() ? RuleSpot::State::kPresent : RuleSpot::State::kMissing;
}

bool FirewalldPolicy::Add(const QString& zone, bool permanent, int port, const QString& protocol) {
  QDBusMessage reply;
  if (permanent) {
    const auto path = ConfigZonePath(zone, Need::kChange);
    if (!path) return false;
    QDBusMessage m = QDBusMessage::createMethodCall(kService, *path, kConfigZoneInterface, "addSourcePort");
    m << QString::number(port) << protocol;
    reply = Call(m, kActionConfig, Need::kChange);
  } else {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kZoneInterface, "addSourcePort");
    m << zone << QString::number(port) << protocol << int(0) /* no time limit */;
    reply = Call(m, kActionConfig, Need::kChange);
  }
  // Someone else may have added it between our query and our add.
  return reply.type() == QDBusMessage::ReplyMessage || IsError(reply, "ALREADY_ENABLED");
}

bool FirewalldPolicy::Remove(const QString& zone, bool permanent, int port, const QString& protocol) {
  QDBusMessage reply;
  if (permanent) {
    const auto path = ConfigZonePath(zone, Need::kChange);
    if (!path) return false;
    QDBusMessage m = QDBusMessage::createMethodCall(kService, *path, kConfigZoneInterface, "removeSourcePort");
    m << QString::number(port) << protocol;
    reply = Call(m, kActionConfig, Need::kChange);
  } else {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kZoneInterface, "removeSourcePort");
    m << zone << QString::number(port) << protocol;
    reply = Call(m, kActionConfig, Need::kChange);
  }
  return reply.type() == QDBusMessage::ReplyMessage || IsError(reply, "NOT_ENABLED");
}

}  // namespace orv
