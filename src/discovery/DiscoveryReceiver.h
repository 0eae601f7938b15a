#pragma once
// How the discovery engine and its jobs report to whoever receives the cameras: the main
// frame of the app, or the command-line tool. The receiver owns its record list.
//
// "Synchronous" calls return only when the receiver has handled them on its own thread
// (the UI thread for the app); "posted" calls only enqueue and return at once.

#include "model/CameraRecord.h"

namespace orv {

class DiscoveryReceiver {
 public:
  virtual ~DiscoveryReceiver() = default;

  // Dispatcher thread. False when the receiver cannot take cameras any more (its window is
  // gone) or its record list already holds the same camera (IsSameCamera), read under
  // the receiver's record lock.
  virtual bool IsNewCamera(const CameraRecord& record) = 0;

  // Synchronous. A new camera: the receiver takes `record` and returns the id it gave it
  // (its list's), or 0 when it refused it (the record is dropped). Called by the dispatcher
  // and by unicast probes.
  virtual CameraId DeliverCamera(CameraRecordPtr record) = 0;

  // Posted. What was learned since about the camera of `update.id` (a full-info query's
  // firmware, another protocol that heard it); the receiver applies it on its own thread.
  virtual void CameraUpdated(const CameraUpdate& update) = 0;

  // Synchronous. Broadcast pass `pass` (from 1) begins.
  virtual void PassStarted(int pass) = 0;
};

}  // namespace orv
