#include "ops/CameraSession.h"

namespace orv {

CameraSession::CameraSession() = default;

CameraSession::~CameraSession() {
  // The engine, the last member, goes first and stops its discovery on the way.
  ORV_ASSERT(owner_.IsCurrent(), "a session is destroyed by the thread that made it");
}

}  // namespace orv
