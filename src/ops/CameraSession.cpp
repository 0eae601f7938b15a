#include "ops/CameraSession.h"

#include <utility>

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

void CameraSession::SetChangeRecorder(std::unique_ptr<ChangeRecorder> recorder) {
  ORV_ASSERT(owner_.IsCurrent(), "a session's change recorder is set by its owner");
  changes_ = std::move(recorder);
}

}  // namespace orv
