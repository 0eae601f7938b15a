#include "PolkitCheck.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMap>
#include <QVariantMap>

namespace {

constexpr char kService[] = "org.freedesktop.PolicyKit1";

// The (sa{sv}) subject of a check: the bus name through which we call the daemons, which
// is what they hand to the service when they check us.
struct PolkitSubject {
  QString kind;
  QVariantMap details;
};

QDBusArgument& operator<<(QDBusArgument& a, const PolkitSubject& s) {
  a.beginStructure();
  a << s.kind << s.details;
  a.endStructure();
  return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, PolkitSubject& s) {
  a.beginStructure();
  a >> s.kind >> s.details;
  a.endStructure();
  return a;
}

}  // namespace

Q_DECLARE_METATYPE(PolkitSubject)

namespace orv {

Authorization CheckAuthorization(const QDBusConnection& bus, const QString& action_id, int timeout_ms) {
  QDBusConnectionInterface* daemon = bus.interface();
  if (!daemon) return Authorization::kDenied;
  const bool running = daemon->isServiceRegistered(kService).value();
  const bool activatable = !running && daemon->activatableServiceNames().value().contains(kService);
  if (!running && !activatable) return Authorization::kAllowed;

  static const bool registered = [] {
    qDBusRegisterMetaType<PolkitSubject>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
    return true;
  }();
  (void)registered;

  QDBusMessage call = QDBusMessage::createMethodCall(kService, "/org/freedesktop/PolicyKit1/Authority",
                                                     "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization");
  PolkitSubject subject{"system-bus-name", {{"name", bus.baseService()}}};
  call << QVariant::fromValue(subject) << action_id << QVariant::fromValue(QMap<QString, QString>())
       << uint(0) /* no user interaction */ << QString();
  const QDBusMessage reply = bus.call(call, QDBus::Block, timeout_ms);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return Authorization::kDenied;
  const QDBusArgument result = reply.arguments().at(0).value<QDBusArgument>();
  bool authorized = false, challenge = false;
  QMap<QString, QString> details;
  result.beginStructure();
  result >> authorized >> challenge >> details;
  result.endStructure();
  if (authorized) return Authorization::kAllowed;
  return challenge ? Authorization::kPrompt : Authorization::kDenied;
}

}  // namespace orv
