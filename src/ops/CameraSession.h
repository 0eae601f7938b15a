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
// - Cameras(), Credentials(), Auth() and KnownKeys() guard themselves: any thread may use
//   them. HttpsFirst is an atomic flag: any thread may set or read it; a batch or a
//   discovery reads it when its jobs are made.
// - KnownKeys() is the state folder's known_cameras file (pinned HTTPS keys), shared with
//   the other processes of the user (see net/tls/KnownCameras.h); a session made with
//   `known_cameras_path` empty keeps its pins in memory only.
// - The change recorder is set (or replaced) by the owner only while no batch run works on
//   the session; the runs' workers call it (it guards itself, ops/ChangeLog.h).
// - Destruction stops a running discovery first (the engine is the last member), then frees
//   the records a batch does not still hold. Batch runs made on the session must end
//   before it goes: they read its credentials and its authentication table.
// - What the session learns of cameras is kept between runs only where its owner asks
//   (UseStateFolder: the app and the CLI do, tests as they choose); it is written back by
//   SaveState and by the destructor.

#include <memory>
#include <string>

#include "base/Contract.h"
#include "discovery/DiscoveryEngine.h"
#include "model/CameraList.h"
#include "model/DeviceCredentials.h"
#include "net/auth/HttpAuth.h"
#include "net/tls/KnownCameras.h"
#include "ops/ChangeLog.h"
#include "ops/DeviceQueries.h"
#include "protocols/onvif/WsDiscoverer.h"
#include "protocols/vendor/VendorDiscoverer.h"

namespace orv {

class CameraSession {
 public:
  CameraSession();
  explicit CameraSession(std::string known_cameras_path);
  ~CameraSession();
  CameraSession(const CameraSession&) = delete;
  CameraSession& operator=(const CameraSession&) = delete;

  // Keeps what the session learns of cameras in the user's state folder (StateDirectory),
  // made when missing: the authentication scheme each camera took. The owner's, once, before
  // the first request. False with `error` when the folder or a file cannot be used; the
  // session then works as before, remembering nothing between runs.
  bool UseStateFolder(std::string& error);
  // Writes what was learnt since into the state folder (owner's; nothing without
  // UseStateFolder). False with `error` when it cannot be written.
  bool SaveState(std::string& error);

  CameraList& Cameras() { return cameras_; }
  SessionCredentials& Credentials() { return credentials_; }
  AuthCache& Auth() { return auth_; }
  KnownCameras& KnownKeys() { return known_cameras_; }
  void SetHttpsFirst(bool first) { https_first_.store(first); }
  bool HttpsFirst() const { return https_first_.load(); }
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
  KnownCameras known_cameras_;
  std::atomic<bool> https_first_{false};
  HttpCameraQueries queries_{credentials_, auth_, &known_cameras_, &https_first_};
  // The discovery protocols, registered with the engine by the constructor.
  VendorDiscoverer vendor_discoverer_;
  WsDiscoverer ws_discoverer_{credentials_, auth_, &known_cameras_};
  DiscoveryEngine engine_{queries_};  // last: destroyed (and stopped) first
};

}  // namespace orv
