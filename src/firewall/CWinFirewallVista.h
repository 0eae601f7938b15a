#pragma once
// The exception with firewalld, the host firewall of most Linux desktops, over its D-Bus
// API; falls back to ufw (the base class) when firewalld does not run.
//
// The rule is the source port in every zone that can receive camera replies: the default
// zone, which takes every interface bound to no zone, and each zone with an interface or a
// source. It is kept in the running configuration (or it would only take effect at the
// next reload) and in the saved one (or the next reload would drop it).

#include <memory>

#include "CWinFirewallXpSp2.h"
#include "FirewalldPolicy.h"

namespace orv {

class CWinFirewallVista : public CWinFirewallXpSp2 {
 public:
  CWinFirewallVista();
  ~CWinFirewallVista() override;

  bool Initialize() override;
  void Uninitialize() override;
  bool IsFirewallOn() override;
  bool SetFirewallOn(bool on) override;
  bool SetBlockInbound(bool block) override;
  bool AddException(const QString& name, int protocol, int port, const QString& path) override;
  bool RemoveApplication(const QString& path) override;
  bool RemovePort(const QString& name, int protocol, int port) override;
  // Outbound traffic is not filtered by the host firewalls in question.
  virtual bool RemoveOutboundBlock(int protocol, int remote_port);

  bool FindException(int protocol, int port, const QString& path);
  QString FirewallName() const override;

 protected:
  std::unique_ptr<FirewalldPolicy> policy;  // null: the object works through the base

 private:
  // Looks at every place; AddMissing adds the rule where it is known to be missing.
  void Survey(int port, const QString& protocol);
  void AddMissing(int port, const QString& protocol);
  bool AnyPresent() const;
  bool NoneMissing() const;
};

}  // namespace orv
