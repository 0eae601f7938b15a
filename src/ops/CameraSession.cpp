#include "ops/CameraSession.h"

#include <utility>

#include "base/StateFiles.h"

namespace orv {

// The state file of the schemes cameras took (no secret in it).
constexpr const char* kAuthStateFile = "auth-schemes";

CameraSession::CameraSession() : CameraSession(StateFilePath("known_cameras")) {}

CameraSession::CameraSession(std::string known_cameras_path) : known_cameras_(std::move(known_cameras_path)) {
  // A discovery protocol is one line here.
  engine_.AddDiscoverer(vendor_discoverer_);
  engine_.AddDiscoverer(ws_discoverer_);
}

CameraSession::~CameraSession() {
  // The engine, the last member, goes first and stops its discovery on the way.
  ORV_ASSERT(owner_.IsCurrent(), "a session is destroyed by the thread that made it");
  std::string ignored;  // nobody is left to tell; SaveState is the owner's way to hear of it
  SaveState(ignored);
}

bool CameraSession::UseStateFolder(std::string& error) {
  ORV_ASSERT(owner_.IsCurrent(), "the state folder is chosen by the session's owner");
  return EnsureStateDirectory(error) && auth_.Load(StateFilePath(kAuthStateFile), error);
}

bool CameraSession::SaveState(std::string& error) {
  ORV_ASSERT(owner_.IsCurrent(), "the state is saved by the session's owner");
  return auth_.Save(error);
}

void CameraSession::SetChangeRecorder(std::unique_ptr<ChangeRecorder> recorder) {
  ORV_ASSERT(owner_.IsCurrent(), "a session's change recorder is set by its owner");
  changes_ = std::move(recorder);
}

}  // namespace orv
