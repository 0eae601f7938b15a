#include "protocols/vendor/Datagrams.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/Ipv4.h"
#include "net/UdpSocket.h"

namespace orv {
namespace {

uint16_t ReadBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
void WriteNetAddress(uint8_t* p, uint32_t net) { std::memcpy(p, &net, 4); }
uint32_t ReadNetAddress(const uint8_t* p) {
  uint32_t net;
  std::memcpy(&net, p, 4);
  return net;
}

// Copies a fixed-width, NUL-padded field byte for byte; the record's buffer is wider, so
// a field that fills its whole width is still terminated.
void CopyField(std::string& dest, const uint8_t* src, size_t width) {
  const char* text = reinterpret_cast<const char*>(src);
  dest.assign(text, strnlen(text, width));
}

}  // namespace

std::array<uint8_t, kDiscoveryRequestSize> BuildDiscoveryRequest() {
  return {0x42, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01};
}

bool IsDiscoveryReply(std::span<const uint8_t> d) {
  return d.size() == kDiscoveryReplySize && d[0] == 0 && d[1] == 0 && ReadBe16(&d[2]) == kTypeDiscoveryReply;
}

CameraRecordPtr ParseDiscoveryReply(std::span<const uint8_t> d, const char* local_address) {
  if (!IsDiscoveryReply(d)) return nullptr;
  CameraRecordPtr rec = CreateCameraRecord();
  rec->origin = Origin::kBroadcast;
  rec->found_by = kFoundByBroadcast;
  rec->http_port = ReadBe16(&d[16]);
  std::memcpy(rec->mac, &d[18], 6);
  CopyText(rec->mac_text, FormatMac(rec->mac));
  const uint32_t flags = ReadBe32(&d[28]);
  for (Addressing a : {Addressing::Static, Addressing::Dhcp, Addressing::Apipa}) {
    if (flags & AddressingBit(a)) {
      CopyText(rec->ip_mode, AddressingModeText(a));
      break;
    }
  }
  CopyText(rec->ip_address, FormatDottedNet(ReadNetAddress(&d[32])));
  rec->subnet_mask = ReadNetAddress(&d[36]);
  rec->gateway = ReadNetAddress(&d[40]);
  CopyField(rec->model, &d[44], 32);
  CopyField(rec->serial_number, &d[76], 16);
  CopyField(rec->name, &d[92], 16);
  CopyText(rec->local_address, local_address ? local_address : "");
  return rec;
}

std::array<uint8_t, kSetIpRequestSize> BuildSetIpRequest(const uint8_t mac[6], Addressing addressing, uint32_t address,
                                                         uint32_t mask, uint32_t gateway) {
  std::array<uint8_t, kSetIpRequestSize> d{};
  const uint8_t header[8] = {0x42, 0x00, 0x00, 0x04, 0x00, 0x38, 0x00, 0x01};
  std::memcpy(d.data(), header, sizeof header);
  std::memcpy(&d[10], mac, 6);
  WriteNetAddress(&d[28], address);
  const uint32_t type = AddressingBit(addressing);
  d[32] = static_cast<uint8_t>(type >> 24);
  d[33] = static_cast<uint8_t>(type >> 16);
  d[34] = static_cast<uint8_t>(type >> 8);
  d[35] = static_cast<uint8_t>(type);
  WriteNetAddress(&d[44], mask);
  WriteNetAddress(&d[60], gateway);
  return d;
}

bool IsSetIpAcknowledgement(std::span<const uint8_t> d) {
  return d.size() == kSetIpReplySize && d[0] == 0 && d[1] == 0 && ReadBe16(&d[2]) == kTypeSetIpReply;
}

bool SetIpByDatagram(const char* local_address, const uint8_t mac[6], Addressing addressing, uint32_t address,
                     uint32_t mask, uint32_t gateway, const std::atomic<bool>* cancel) {
  const uint32_t local_net = ParseDottedNet(local_address ? local_address : "");
  if (local_net == INADDR_NONE || local_net == 0) return false;
  UdpSocket sock;
  if (!sock.Open()) return false;
  const auto request = BuildSetIpRequest(mac, addressing, address, mask, gateway);
  if (sock.SendFrom(local_net, htonl(INADDR_BROADCAST), kCameraPort, request.data(), request.size()) <= 0) return false;
  // The socket hears unicast and broadcast alike; datagrams of another size (junk) are read
  // off without extending the wait.
  DatagramBatch batch(8, 64);
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(kSetIpAnswerLimitMs);
  for (;;) {
    if (cancel && cancel->load()) return false;
    const int n = sock.ReceiveBatch(batch);
    if (n < 0) return false;
    for (size_t i = 0; i < batch.Count(); ++i) {
      const DatagramBatch::Datagram d = batch.At(i);
      if (d.length == kSetIpReplySize && !d.truncated) return IsSetIpAcknowledgement(d.bytes);
    }
    if (n > 0) continue;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    const int wait_ms = static_cast<int>(std::min<long long>(left, kSetIpCancelSliceMs));
    const UdpSocket::Wait w = sock.WaitReadable(wait_ms, -1);
    if (w != UdpSocket::Wait::kReadable && w != UdpSocket::Wait::kTimeout) return false;
  }
}

}  // namespace orv
