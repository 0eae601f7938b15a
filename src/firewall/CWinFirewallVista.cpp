#include "CWinFirewallVista.h"

#include <algorithm>

namespace orv {

using State = RuleSpot::State;

CWinFirewallVista::CWinFirewallVista() = default;

CWinFirewallVista::~CWinFirewallVista() { policy.reset(); }

bool CWinFirewallVista::Initialize() {
  Uninitialize();
  if (!bus_connected || !FirewalldPolicy::IsRunning(bus)) return CWinFirewallXpSp2::Initialize();
  policy = std::make_unique<FirewalldPolicy>(bus, interactive_queries_);
  return true;
}

void CWinFirewallVista::Uninitialize() {
  policy.reset();
  CWinFirewallXpSp2::Uninitialize();
}

QString CWinFirewallVista::FirewallName() const {
  return policy ? QStringLiteral("firewalld") : CWinFirewallXpSp2::FirewallName();
}

bool CWinFirewallVista::IsFirewallOn() {
  if (!policy) return CWinFirewallXpSp2::IsFirewallOn();
  return FirewalldPolicy::IsRunning(bus);
}

bool CWinFirewallVista::SetFirewallOn(bool on) {
  if (!policy) return CWinFirewallXpSp2::SetFirewallOn(on);
  return false;
}

bool CWinFirewallVista::SetBlockInbound(bool block) {
  if (!policy) return CWinFirewallXpSp2::SetBlockInbound(block);
  return false;
}

bool CWinFirewallVista::RemoveApplication(const QString&) { return false; }

bool CWinFirewallVista::RemoveOutboundBlock(int, int) { return false; }

void CWinFirewallVista::Survey(int port, const QString& protocol) {
  survey_.clear();
  const auto zones = policy->Zones();
  if (!zones) return;
  // Running configuration first: it is readable without a password on desktop systems,
  // and once a change has been authorised the saved one usually is too.
  for (bool permanent : {false, true})
    for (const QString& zone : *zones) survey_.push_back(RuleSpot{zone, permanent, State::kUnknown, false});
  for (RuleSpot& spot : survey_)
    if (!spot.permanent) spot.state = policy->Query(spot.zone, false, port, protocol);
  for (RuleSpot& spot : survey_)
    if (spot.permanent) spot.state = policy->Query(spot.zone, true, port, protocol);
}

void CWinFirewallVista::AddMissing(int port, const QString& protocol) {
  bool added_any = false;
  for (RuleSpot& spot : survey_) {
    // Once a change has been authorised, the saved configuration may be readable too.
    if (spot.state == State::kUnknown && spot.permanent && added_any)
      spot.state = policy->Query(spot.zone, true, port, protocol);
    if (spot.state != State::kMissing) continue;
    if (policy->Add(spot.zone, spot.permanent, port, protocol)) {
      spot.state = State::kPresent;
      spot.added = true;
      added_any = true;
    }
  }
}

bool CWinFirewallVista::AnyPresent() const {
  return std::any_of(survey_.begin(), survey_.end(), [](const RuleSpot& s) { return s.state == State::kPresent; });
}

bool CWinFirewallVista::NoneMissing() const {
  return std::none_of(survey_.begin(), survey_.end(), [](const RuleSpot& s) { return s.state == State::kMissing; });
}

bool CWinFirewallVista::FindException(int protocol, int port, const QString& path) {
  if (!policy) return CWinFirewallXpSp2::FindException(protocol, port, path);
  const QString name = FirewallProtocolName(protocol);
  survey_.clear();
  if (name.isEmpty()) return false;
  Survey(port, name);
  if (!AnyPresent()) return false;
  // The rule exists somewhere: complete it where it is missing.
  AddMissing(port, name);
  return true;
}

bool CWinFirewallVista::AddException(const QString& name, int protocol, int port, const QString& path) {
  if (!policy) return CWinFirewallXpSp2::AddException(name, protocol, port, path);
  if (FindException(protocol, port, path)) return NoneMissing();
  if (survey_.empty()) return false;
  // Query before adding: firewalld refuses to add what it already has.
  AddMissing(port, FirewallProtocolName(protocol));
  return AnyPresent() && NoneMissing();
}

bool CWinFirewallVista::RemovePort(const QString& name, int protocol, int port) {
  if (!policy) return CWinFirewallXpSp2::RemovePort(name, protocol, port);
  const QString proto = FirewallProtocolName(protocol);
  if (proto.isEmpty()) return false;
  Survey(port, proto);
  bool ok = !survey_.empty();
  for (RuleSpot& spot : survey_)
    if (spot.state == State::kPresent) ok = policy->Remove(spot.zone, spot.permanent, port, proto) && ok;
  return ok;
}

}  // namespace orv
