#pragma once
// A discovery protocol of one multicast probe and text answers that list devices
// (WS-Discovery): what the engine sends, how it reads an answer into matches, and how a
// match is completed over the network before it is delivered. The engine keeps the socket,
// the receive loop, the per-sender caps, the duplicates and the deliveries.
//
// Ownership: the engine's owner registers it (DiscoveryEngine::AddDiscoverer) and keeps it
// alive as long as the engine; what an implementation holds by reference (credentials, an
// authentication table) must outlive it in turn. Threads: NewMessageId on the engine's
// owner thread (StartDiscovery), BuildProbe on its sender thread, ParseAnswer on its
// dispatcher, QueryDevice on its pool workers, many at a time, each on its own record.
// Every call but QueryDevice is const and keeps no state; QueryDevice uses only what
// guards itself.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/CameraRecord.h"

namespace orv {

// One device an answer lists.
struct ProbedDevice {
  struct Service {
    std::string url;   // the device service address, as the answer gives it
    std::string host;  // its host and port
    int port = 0;
  };
  std::string endpoint;           // the device's stable identity (empty when it gives none)
  std::vector<Service> services;  // the addresses that name a host, in the answer's order
  std::string name;
  std::string hardware;
  std::string location;
};

class MulticastDiscoverer {
 public:
  virtual ~MulticastDiscoverer() = default;

  // Its bit of kProtocolAll (DiscoveryProtocols.h).
  virtual uint32_t Protocol() const = 0;
  // Where the probe goes: a multicast group (network order) and port.
  virtual uint32_t Group() const = 0;
  virtual uint16_t Port() const = 0;
  // A fresh id for one discovery's probes; answers to other probes are not read.
  virtual std::string NewMessageId() const = 0;
  virtual std::string BuildProbe(std::string_view message_id) const = 0;
  // The devices an answer to the probe `message_id` lists; nullopt when `text` is no such
  // answer, an empty list when it lists none. At most MaxMatchesPerMessage are read; the
  // rest are counted in `dropped`.
  virtual std::optional<std::vector<ProbedDevice>> ParseAnswer(std::string_view text, std::string_view message_id,
                                                               size_t* dropped) const = 0;
  virtual size_t MaxMatchesPerMessage() const = 0;
  // Asks the device at `record.device_service` (a record not yet delivered) for its
  // identity, MAC and addressing, and writes what it answers into the record. False when it
  // gave no device information (the record is listed all the same). `cancel` turning true
  // ends every wait at once.
  virtual bool QueryDevice(CameraRecord& record, const std::atomic<bool>* cancel) = 0;
};

}  // namespace orv
