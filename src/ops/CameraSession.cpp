#include "ops/CameraSession.h"

namespace orv {

CameraSession::CameraSession() = default;

CameraSession::~CameraSession() {
  ORV_ASSERT(owner_.IsCurrent(), "a session is destroyed by the thread that made it");
  engine_.StopDiscovery();
}

}  // namespace orv
