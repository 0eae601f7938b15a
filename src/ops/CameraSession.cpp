#include "ops/CameraSession.h"

#include "base/StateFiles.h"

namespace orv {

CameraSession::CameraSession() : CameraSession(StateFilePath("known_cameras")) {}

CameraSession::CameraSession(std::string known_cameras_path) : known_cameras_(std::move(known_cameras_path)) {
  // A discovery protocol is one line here.
  engine_.AddDiscoverer(vendor_discoverer_);
  engine_.AddDiscoverer(ws_discoverer_);
}

CameraSession::~CameraSession() {
  // The engine, the last member, goes first and stops its discovery on the way.
  ORV_ASSERT(owner_.IsCurrent(), "a session is destroyed by the thread that made it");
}

}  // namespace orv
