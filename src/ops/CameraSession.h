#pragma once
// What one user of Orvandel works with: the cameras found, the discovery engine that finds
// them and the discovery protocols it registers there, the credentials that requests to them
// send and the table of the authentication schemes they asked for. The app and the
// command-line tool each make one; each test makes its own, so nothing of one leaks into the
// next. Nothing of it is process-wide.
//
// Threads and ownership:
// - The owner is the thread that made the session (the UI thread, the CLI's main thread, a
//   test); destruction is the owner's alone (checked), and the engine's owner rules apply to
//   Engine() (its StartDiscovery and StopDiscovery are the owner's).
// - Cameras(), Credentials() and Auth() guard themselves: any thread may use them.
// - The change recorder is set (or replaced) by the owner only while no batch run works on
//   the session; the runs' workers call it (it guards itself, ops/ChangeLog.h).
// - Destruction stops a running discovery first (the engine is the last member), then frees
//   the records a batch does not still hold. Batch runs made on the session must end
//   before it goes: they read its credentials and its authentication table.

#include <memory>

#include "base/Contract.h"
#include "discovery/DiscoveryEngine.h"
#include "model/CameraList.h"
#include "model/DeviceCredentials.h"
#include "net/auth/HttpAuth.h"
#include "ops/ChangeLog.h"
#include "ops/DeviceQueries.h"
#include "protocols/onvif/WsDiscoverer.h"
#include "protocols/vendor/VendorDiscoverer.h"

namespace orv {

class CameraSession {
 public:
  CameraSession();
  ~CameraSession();
  CameraSession(const CameraSession&) = delete;
  CameraSession& operator=(const CameraSession&) = delete;

  CameraList& Cameras() { return cameras_; }
  SessionCredentials& Credentials() { return credentials_; }
  AuthCache& Auth() { return auth_; }
  CameraQueries& Queries() { return queries_; }
  DiscoveryEngine& Engine() { return engine_; }
  // Where the batches' changes are recorded; none (nothing recorded) until set. The app and
  // the command-line tool give it a StateChangeLog.
  void SetChangeRecorder(std::unique_ptr<ChangeRecorder> recorder);
  ChangeRecorder* Changes() const { return changes_.get(); }

 private:
  ThreadOwner owner_;
  std::unique_ptr<ChangeRecorder> changes_;
  CameraList cameras_;
  SessionCredentials credentials_;
  AuthCache auth_;
  HttpCameraQueries queries_{credentials_, auth_};
  // The discovery protocols, registered with the engine by the constructor.
  VendorDiscoverer vendor_discoverer_;
  WsDiscoverer ws_discoverer_{credentials_, auth_};
  DiscoveryEngine engine_{queries_};  // last: destroyed (and stopped) first
};

}  // namespace orv
