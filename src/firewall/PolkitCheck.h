#pragma once
// Asks the system's authorisation service, without any interaction, whether this process
// may run a privileged action now. The firewall calls decide from it whether a call would
// make the user type a password.

#include <QDBusConnection>
#include <QString>

namespace orv {

enum class Authorization {
  kAllowed,  // allowed now: no prompt will be shown
  kPrompt,   // allowed after the user authenticates
  kDenied,
};

// With no authorisation service on the bus, the daemons check the caller's user id and
// never prompt: the answer is kAllowed and the call itself says yes or no.
Authorization CheckAuthorization(const QDBusConnection& bus, const QString& action_id, int timeout_ms);

}  // namespace orv
