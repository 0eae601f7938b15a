#include "ops/CameraSession.h"

namespace orv {

CameraSession::CameraSession() {
  // A discovery protocol is one line here.
  engine_.AddDiscoverer(vendor_discoverer_);
  engine_.AddDiscoverer(ws_discoverer_);
}

CameraSession::~CameraSession() {
  // The engine, the last member, goes first and stops its discovery on the way.
  ORV_ASSERT(owner_.IsCurrent(), "a session is destroyed by the thread that made it");
}

}  // namespace orv
