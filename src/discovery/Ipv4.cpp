#include "discovery/Ipv4.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace orv {

uint32_t ParseDottedNet(std::string_view text) {
  std::string copy(text);
  return inet_addr(copy.c_str());
}

uint32_t ParseDottedHost(std::string_view text) { return ntohl(ParseDottedNet(text)); }

std::string FormatDottedNet(uint32_t net) {
  char buf[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = net;
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

std::string FormatDottedHost(uint32_t host) { return FormatDottedNet(htonl(host)); }
uint32_t NetToHost(uint32_t net) { return ntohl(net); }
uint32_t HostToNet(uint32_t host) { return htonl(host); }

}  // namespace orv
