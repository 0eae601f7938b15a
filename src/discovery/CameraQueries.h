#pragma once
// How the discovery engine completes records over the network, through an interface it
// owns: the unicast probe of an address that may or may not be a camera, and the full-info
// query of a delivered camera. The HTTP layer implements it (HttpCameraQueries); a second
// protocol adds an implementation of its own.
//
// Threads: the calls run on the engine's pool workers, many at a time, each on a record of
// its own (never one that a receiver holds). `cancel`, when it turns true, ends every wait of the call at once (the
// engine sets it when it stops); null for none.

#include <atomic>

#include "discovery/DiscoveryReceiver.h"
#include "model/CameraRecord.h"

namespace orv {

class CameraQueries {
 public:
  virtual ~CameraQueries() = default;

  // Asks `record`'s address for the camera's identity and IP settings; when it answers,
  // hands the record (moved out of `record`) to `receiver.DeliverCamera`. True when the
  // receiver took it.
  virtual bool ProbeAddress(CameraRecord& record, DiscoveryReceiver& receiver, const std::atomic<bool>* cancel) = 0;

  // Asks for the firmware of a delivered camera: `record` is the caller's copy (its id
  // names the camera), written here; the finding goes to `receiver.CameraUpdated`.
  virtual void QueryFullInfo(CameraRecord& record, DiscoveryReceiver& receiver, const std::atomic<bool>* cancel) = 0;
};

}  // namespace orv
