#pragma once
// Who really answers for an address on the PC's own link: the MAC that the kernel's
// neighbour (ARP) table holds for it. A camera names its MAC in its replies, and anyone can
// name any MAC; the table says which adapter answered the PC's own ARP question. A camera's
// password goes only to the camera that owns it, so a request whose camera is known by a MAC
// is not sent when the table names another MAC for that address (CHttpClient), and an ONVIF
// camera's own account is chosen by the MAC the table names after a question that needs no
// account.
//
// Only on-link peers are judged: a camera behind a router shows the router's MAC, so its
// claim cannot be checked and is taken as it is (no entry is looked up for it). Neither is
// an entry that is not complete (the kernel still asking, or given up).
//
// Threads: pure reads of the kernel's tables; any thread.

#include <cstdint>
#include <string>

namespace orv {

enum class LinkVerdict {
  kUnknown,  // not on a local adapter's subnet, or no complete entry for it
  kSame,     // the table holds the claimed MAC
  kOther,    // the table holds another MAC: something else answers there
};

struct LinkIdentity {
  LinkVerdict verdict = LinkVerdict::kUnknown;
  std::string link_mac;  // the table's MAC (FormatMac's form) when known
};

// The MAC of the complete neighbour entry for `address` (dotted IPv4) on the local adapter
// whose subnet holds it; empty when there is none or the address is not on-link.
std::string NeighbourMacOf(const std::string& address);
// `claimed_mac` (FormatMac's form, any case) judged against that entry.
LinkIdentity JudgeLinkMac(const std::string& address, const std::string& claimed_mac);
// FailureReason's words for a kOther verdict, short enough for a record's reason.
std::string LinkMacMismatchText(const std::string& link_mac, const std::string& claimed_mac);

}  // namespace orv
