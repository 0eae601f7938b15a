// A camera's moves and reboots: silent while it moves or restarts, its web server
// following its address.
#include <unistd.h>

#include "Simulator.h"
#include "SimulatorSockets.h"

namespace camsim {

void Simulator::SettingsChanged(size_t index, uint32_t old_address) {
  const SimCamera& c = options_.cameras[index];
  if (old_address == c.address) return;
  AnnounceAddress(index);
  if (c.http == HttpMode::kRefuse) return;
  if (c.https_port) {
    auto tls = by_endpoint_.find(EndpointKey(old_address, c.https_port));
    if (tls != by_endpoint_.end() && tls->second == index) by_endpoint_.erase(tls);
    by_endpoint_[EndpointKey(c.address, c.https_port)] = index;
  }
  const uint16_t port = c.ListenPort();
  auto it = by_endpoint_.find(EndpointKey(old_address, port));
  if (it != by_endpoint_.end() && it->second == index) by_endpoint_.erase(it);
  by_endpoint_[EndpointKey(c.address, port)] = index;
  if (per_address_port_[port]) {
    auto old_fd = address_listener_fd_.find(EndpointKey(old_address, port));
    if (old_fd != address_listener_fd_.end()) {
      ::close(old_fd->second);  // also leaves the epoll set
      std::erase_if(listeners_, [&](const Listener& l) { return l.fd == old_fd->second; });
      address_listener_fd_.erase(old_fd);
    }
    std::string error;
    const int fd = OpenListener(c.address, port, error);
    if (fd >= 0)
      address_listener_fd_[EndpointKey(c.address, port)] = fd;
    else
      Log("error " + error);
  }
  Log("moved mac=" + MacText(c.mac) + " from=" + AddressText(old_address) + " to=" + AddressText(c.address));
}

void Simulator::MoveAfterDelay(size_t index, uint32_t old_address) {
  const SimCamera& c = options_.cameras[index];
  if (c.move_ms <= 0) {
    SettingsChanged(index, old_address);
    return;
  }
  down_[index] = 1;
  const uint64_t seq = ++down_seq_[index];
  Log("down mac=" + MacText(c.mac) + " for=move ms=" + std::to_string(c.move_ms));
  loop_.Schedule(c.move_ms, [this, index, old_address, seq] {
    if (down_seq_[index] != seq) return;
    down_[index] = 0;
    SettingsChanged(index, old_address);
    Log("up mac=" + MacText(options_.cameras[index].mac) + " ip=" + AddressText(options_.cameras[index].address));
  });
}

void Simulator::Restart(size_t index) {
  const SimCamera& c = options_.cameras[index];
  if (c.reboot_ms <= 0 && c.comes_back) {
    ComeBack(index);
    return;
  }
  down_[index] = 1;
  const uint64_t seq = ++down_seq_[index];
  Log("down mac=" + MacText(c.mac) + " for=reboot ms=" + std::to_string(c.reboot_ms) +
      (c.comes_back ? "" : " back=no"));
  if (!c.comes_back) return;
  loop_.Schedule(c.reboot_ms, [this, index, seq] {
    if (down_seq_[index] == seq) ComeBack(index);
  });
}

void Simulator::ComeBack(size_t index) {
  SimCamera& c = options_.cameras[index];
  down_[index] = 0;
  if (c.reboot_address && c.reboot_address != c.address) {
    const uint32_t old_address = c.address;
    c.address = c.reboot_address;
    SettingsChanged(index, old_address);
  } else {
    AnnounceAddress(index);
  }
  if (c.reboot_ms > 0 || c.reboot_address) Log("up mac=" + MacText(c.mac) + " ip=" + AddressText(c.address));
}

}  // namespace camsim
