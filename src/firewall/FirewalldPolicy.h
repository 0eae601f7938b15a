#pragma once
// firewalld over its D-Bus API: the zones that receive camera replies, and the source-port
// rule in their running and their saved configuration.
//
// One object per firewall step, used on the thread that made it. Every call is blocking
// with a bounded time-out, and the calls of one step share a budget, so that a firewall
// that hangs never holds start-up for more than a few seconds. Only a call that the
// authorisation service says will prompt the user gets the long time-out of a person typing
// a password.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QStringList>
#include <optional>

#include "FirewallTypes.h"

namespace orv {

class FirewalldPolicy {
 public:
  static constexpr char kService[] = "org.fedoraproject.FirewallD1";

  // interactive_queries: whether a query may prompt the user (an explicit command) or not
  // (start-up). Adding may always prompt.
  FirewalldPolicy(const QDBusConnection& bus, bool interactive_queries);

  // firewalld owns its name on the bus and answers.
  static bool IsRunning(const QDBusConnection& bus);

  // The default zone first, then every zone with an interface or a source; nothing when
  // firewalld does not answer.
  std::optional<QStringList> Zones();

  RuleSpot::State Query(const QString& zone, bool permanent, int port, const QString& protocol);
  // True when the rule is there afterwards (also when another client added it meanwhile).
  bool Add(const QString& zone, bool permanent, int port, const QString& protocol);
  bool Remove(const QString& zone, bool permanent, int port, const QString& protocol);

 private:
  enum class Need { kQuery, kChange };
  // The call, or an error reply without a call when the authorisation says it must not be
  // made (it would prompt during a silent query, or it is refused).
  QDBusMessage Call(QDBusMessage message, const QString& action, Need need);
  std::optional<QString> ConfigZonePath(const QString& zone, Need need);
  int Remaining() const;

  QDBusConnection bus_;
  bool interactive_queries_;
  QElapsedTimer budget_;
};

}  // namespace orv
