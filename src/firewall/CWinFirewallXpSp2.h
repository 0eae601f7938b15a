#pragma once
// The host firewall's exception for the program: the rule that lets the cameras' replies
// in. Cameras answer discovery by unicast from their port 4079 to the port the request
// came from; connection tracking cannot match that to a broadcast, so a stateful firewall
// drops it unless this rule exists.
//
// This class speaks ufw, the simpler of the two host firewalls; CWinFirewallVista derives
// from it for firewalld and falls back to it. Use: construct, Initialize, any other
// operation only after Initialize returned true, destroy; all on one thread. Nothing is
// shown to the user and nothing throws: failures are false results.
//
// The program runs as a normal user: reading ufw's rules and changing them need root.
// A query that would need a password is not made unless queries may prompt
// (SetInteractiveQueries, for an explicit command); changes run through pkexec.

#include <QDBusConnection>
#include <QString>
#include <optional>
#include <vector>

#include "FirewallTypes.h"

namespace orv {

// Where ufw lives; tests point it elsewhere.
struct UfwLocations {
  QString conf = QStringLiteral("/etc/ufw/ufw.conf");
  QString rules = QStringLiteral("/etc/ufw/user.rules");
  QString program;  // empty: looked up in the system folders
  QString pkexec = QStringLiteral("pkexec");
};

class CWinFirewallXpSp2 {
 public:
  CWinFirewallXpSp2();
  CWinFirewallXpSp2(const CWinFirewallXpSp2&) = delete;
  CWinFirewallXpSp2& operator=(const CWinFirewallXpSp2&) = delete;

  virtual bool Initialize();
  virtual void Uninitialize();
  virtual bool IsFirewallOn();
  // Switching the whole firewall or its inbound policy is not the program's business.
  virtual bool SetFirewallOn(bool on);
  virtual bool SetBlockInbound(bool block);
  // The rule for replies from `port` over `protocol` (17 or 6). The firewall knows no
  // applications: `name` and `path` play no part.
  virtual bool AddException(const QString& name, int protocol, int port, const QString& path);
  virtual bool RemoveApplication(const QString& path);  // always false
  virtual bool RemovePort(const QString& name, int protocol, int port);
  virtual ~CWinFirewallXpSp2();

  // Whether the rule exists, repairing what is missing of it.
  bool FindException(int protocol, int port, const QString& path);

  void SetInteractiveQueries(bool interactive) { interactive_queries_ = interactive; }
  // The places looked at by the last find or add, and what was found or done there.
  const std::vector<RuleSpot>& LastSurvey() const { return survey_; }
  // Which firewall the object speaks after Initialize: "firewalld", "ufw" or empty.
  virtual QString FirewallName() const;

  static bool UfwActive();
  static void SetUfwLocationsForTesting(const UfwLocations& locations);

 protected:
  bool bus_connected = false;  // the constructor's connection to the system bus
  QDBusConnection bus;
  struct UfwProfile {
    QString program;
  };
  std::optional<UfwProfile> profile;  // set while ufw is the firewall in use
  bool interactive_queries_ = false;
  std::vector<RuleSpot> survey_;

 private:
  RuleSpot::State QueryUfwRule(int port, const QString& protocol) const;
  bool RunUfw(const QStringList& arguments) const;
};

}  // namespace orv
