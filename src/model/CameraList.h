#pragma once
// The cameras a session holds: the records its discoveries delivered, in arrival order,
// with the index of their identities (the duplicate check of the next reply).
//
// Ownership: the list owns its records through shared pointers. Whoever runs a command on
// a record takes a Hold of it (ops/BatchRun does), so the list may be cleared by a new
// discovery while a batch still works on some of its records: those live until the batch
// lets them go. Everyone else keeps plain pointers only while the list holds the record
// (the windows' rows, which are cleared with it).
//
// Threads: any thread; one mutex guards the records and the index. Clear frees the records
// outside it.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "model/CameraIndex.h"
#include "model/CameraRecord.h"

namespace orv {

class CameraList {
 public:
  CameraList() = default;
  CameraList(const CameraList&) = delete;
  CameraList& operator=(const CameraList&) = delete;

  // Takes `record` and gives it its id, which it returns; null is ignored (0).
  CameraId Add(CameraRecordPtr record);
  // The record of `id`, held; null when the list no longer holds it.
  std::shared_ptr<CameraRecord> Find(CameraId id) const;
  // Whether a record of the same camera is in the list (IsSameCamera's identity).
  bool Contains(const CameraRecord& record) const;
  size_t Count() const;
  // The records in arrival order; valid while the list holds them.
  std::vector<CameraRecord*> Records() const;
  // The list's own references to `records`, in their order; null for one it does not hold.
  std::vector<std::shared_ptr<CameraRecord>> Hold(const std::vector<CameraRecord*>& records) const;
  // Empties the list and the index; a record held elsewhere lives on there.
  void Clear();

 private:
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<CameraRecord>> records_;  // lock_
  CameraIndex known_;                                   // lock_
  CameraId last_id_ = 0;                                // lock_
};

}  // namespace orv
