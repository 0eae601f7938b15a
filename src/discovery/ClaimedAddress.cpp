#include "discovery/ClaimedAddress.h"

#include "base/Ipv4.h"

namespace orv {

AddressTrust ClaimedAddressTrust(uint32_t claimed, uint32_t source, uint32_t mask, const std::set<std::string>& own) {
  const uint32_t a = NetToHost(claimed);
  const uint32_t m = NetToHost(mask);
  const bool never = a == 0 || (a >> 24) == 127 || (a >> 28) >= 0xE ||  // 0.0.0.0, loopback, multicast and above
                     (m != 0 && m != 0xFFFFFFFF && (a & ~m) == ~m) ||   // its own subnet's broadcast
                     own.count(FormatDottedNet(claimed)) != 0;
  if (never) return AddressTrust::kNever;
  return claimed == source ? AddressTrust::kConfirmed : AddressTrust::kUnconfirmed;
}

void MarkReplyAddress(CameraRecord& reply, uint32_t source, const std::set<std::string>& own) {
  CopyText(reply.reply_source, FormatDottedNet(source));
  reply.address_trust = ClaimedAddressTrust(ParseDottedNet(reply.ip_address), source, reply.subnet_mask, own);
}

}  // namespace orv
