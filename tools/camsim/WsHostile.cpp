// The simulator's hostile WS-Discovery and device-service modes: datagrams that merely
// quote the probe's message ID, an answer repeated for as long as one likes, floods of
// ProbeMatches, XAddrs written as the test wants them, and device answers carrying a
// megabyte of distinct attributes (which a parser checks for duplicates pairwise).
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Onvif.h"
#include "SimCamera.h"
#include "Simulator.h"

namespace camsim {
namespace {

// "A,B" or "A,B,C" of non-negative numbers up to `max`.
bool ParseNumbers(const std::string& text, std::vector<long>& out, size_t count, long max) {
  out.clear();
  size_t pos = 0;
  while (out.size() < count) {
    const size_t comma = text.find(',', pos);
    const std::string part = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    const long n = std::strtol(part.c_str(), nullptr, 10);
    if (n > max) return false;
    out.push_back(n);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out.size() == count && text.find(',', pos) == std::string::npos;
}

std::string FloodAddress(uint32_t k) {
  char text[32];
  std::snprintf(text, sizeof text, "172.%u.%u.%u", 16 + ((k >> 16) & 15), (k >> 8) & 255, k & 255);
  return text;
}

// One ProbeMatches datagram of `matches` cameras, each with its own endpoint and a device
// service on another host (so no client asks it anything): rows, and nothing else.
std::string FloodDatagram(const std::string& relates_to, uint32_t first, int matches) {
  std::string text =
      "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
      "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
      "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" xmlns:n=\"http://www.onvif.org/ver10/network/wsdl\">"
      "<e:Header><a:RelatesTo>" +
      relates_to +
      "</a:RelatesTo><a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</a:Action></e:Header>"
      "<e:Body><d:ProbeMatches>";
  for (int m = 0; m < matches; ++m) {
    const uint32_t k = first + static_cast<uint32_t>(m);
    text += "<d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:f" + std::to_string(k) +
            "</a:Address></a:EndpointReference><d:Types>n:NetworkVideoTransmitter</d:Types><d:XAddrs>http://" +
            FloodAddress(k) + "/onvif/device_service</d:XAddrs></d:ProbeMatch>";
  }
  return text + "</d:ProbeMatches></e:Body></e:Envelope>";
}

}  // namespace

bool ApplyWsHostileKey(const std::string& key, const std::string& value, SimCamera& c, bool& ok) {
  std::vector<long> n;
  if (key == "ws_keepalive") {
    ok = ParseNumbers(value, n, 2, 100000);
    if (ok) c.ws_keepalive_ms = static_cast<int>(n[0]), c.ws_keepalive_count = static_cast<int>(n[1]);
  } else if (key == "repeat") {
    ok = ParseNumbers(value, n, 2, 100000);
    if (ok) c.repeat_ms = static_cast<int>(n[0]), c.repeat_count = static_cast<int>(n[1]);
  } else if (key == "ws_flood") {
    ok = ParseNumbers(value, n, 3, 1000000) && n[1] >= 1 && n[1] <= 200 && n[2] >= 1;
    if (ok)
      c.ws_flood_datagrams = static_cast<int>(n[0]), c.ws_flood_matches = static_cast<int>(n[1]),
      c.ws_flood_rate = static_cast<int>(n[2]);
  } else if (key == "onvif_attrs") {
    ok = ParseNumbers(value, n, 1, 16 * 1024 * 1024);
    if (ok) c.onvif_attr_bytes = static_cast<size_t>(n[0]);
  } else if (key == "xaddrs") {
    c.xaddrs = value;
    ok = !value.empty();
  } else {
    return false;
  }
  return true;
}

std::string WsHostileKeysHelp() {
  return R"( WS-Discovery and device-service misbehaviour:
  ws_keepalive=MS,COUNT                after each probe, COUNT datagrams "junk <message id>" MS
                                       apart (they quote the probe but answer nothing)
  repeat=MS,COUNT                      after each request or probe, the camera's answer again
                                       COUNT times MS apart (duplicates of a valid answer)
  ws_flood=DATAGRAMS,MATCHES,PER_S     after each probe, DATAGRAMS ProbeMatches of MATCHES
                                       distinct cameras each (device services on 172.16.0.0/12),
                                       PER_S datagrams a second
  onvif_attrs=BYTES                    GetDeviceInformation answers carry BYTES of distinct
                                       attributes on the response element
  xaddrs=TEXT                          the ProbeMatch's XAddrs as written (e.g.
                                       http://10.0.0.5%23@127.0.0.1/onvif/device_service)
)";
}

std::string AttributeFlood(size_t bytes) {
  std::string out;
  out.reserve(bytes + 32);
  for (size_t k = 0; out.size() < bytes; ++k) out += " a" + std::to_string(k) + "=\"" + std::to_string(k) + "\"";
  return out;
}

void Simulator::StartWsHostile(size_t index, const sockaddr_in& to, const std::string& message_id) {
  const SimCamera& c = options_.cameras[index];
  for (int k = 1; k <= c.ws_keepalive_count; ++k)
    loop_.Schedule(int64_t{c.ws_keepalive_ms} * k,
                   [this, index, to, message_id] { SendWsText(index, to, "junk " + message_id); });
  for (int k = 1; k <= c.repeat_count; ++k)
    loop_.Schedule(int64_t{c.repeat_ms} * k, [this, index, to, message_id] {
      if (!down_[index]) SendWsText(index, to, BuildProbeMatch(options_.cameras[index], message_id));
    });
  if (c.ws_flood_datagrams > 0) {
    // In slices of 10 ms (or one datagram a slice, at a lower rate), each with its share.
    const int interval = std::max(10, 1000 / c.ws_flood_rate);
    const int per_slice = std::max(1, c.ws_flood_rate * interval / 1000);
    const int slices = (c.ws_flood_datagrams + per_slice - 1) / per_slice;
    const int matches = c.ws_flood_matches;
    const int total = c.ws_flood_datagrams;
    for (int s = 0; s < slices; ++s)
      loop_.Schedule(int64_t{interval} * s, [this, index, to, message_id, s, per_slice, matches, total] {
        for (int d = s * per_slice; d < std::min(total, (s + 1) * per_slice); ++d)
          SendWsText(index, to, FloodDatagram(message_id, static_cast<uint32_t>(d * matches), matches));
      });
  }
}

void Simulator::RepeatReplies(size_t index, const Requester& to) {
  const SimCamera& c = options_.cameras[index];
  for (int k = 1; k <= c.repeat_count; ++k)
    loop_.Schedule(int64_t{c.repeat_ms} * k, [this, index, to] { SendReplies(index, to); });
}

}  // namespace camsim
