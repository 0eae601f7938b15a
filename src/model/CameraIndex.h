#pragma once
// The identities of the cameras a receiver already holds, for the duplicate check of a
// growing list: one hashed look-up per new reply instead of a scan of the list, so that a
// site (or a flood) of 100,000 replies costs seconds, not minutes.
//
// Identity as IsSameCamera compares it: the six MAC bytes and the address text ignoring
// case, and for a claim (an address another host named) that host. The key is taken when a record is added; a record
// whose address changes later (a set-IP) keeps its old key until the index is cleared, which every receiver does when
// it empties its list at the start of a discovery.
//
// Threads: none of its own; the owner guards it with the lock of its record list.

#include <string>
#include <unordered_set>

#include "model/CameraRecord.h"

namespace orv {

class CameraIndex {
 public:
  bool Contains(const CameraRecord& record) const;
  // False when the same camera was already there.
  bool Add(const CameraRecord& record);
  void Clear() { keys_.clear(); }
  size_t Size() const { return keys_.size(); }

 private:
  static std::string KeyOf(const CameraRecord& record);
  std::unordered_set<std::string> keys_;
};

}  // namespace orv
