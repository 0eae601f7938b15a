#pragma once
// The firewall step of start-up: makes sure the host firewall lets camera replies in.
// Silent, never stops start-up, and bounded in time; asks for a password at most once,
// and only when the rule is known to be missing.

#include <QString>

namespace orv {

// A host firewall that we know is present: firewalld running, or ufw installed and enabled.
bool IsFirewallOsSupported();

// The exception's name from the executable's path: the file name without its last
// extension ("/opt/x/tool.beta.bin" -> "tool.beta").
QString FirewallExceptionName(const QString& executable_path);

// Start-up step: creates the firewall object, adds or repairs the rule, destroys it.
void AddFirewallException();

}  // namespace orv
