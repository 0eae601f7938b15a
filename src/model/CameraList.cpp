#include "model/CameraList.h"

#include <algorithm>
#include <unordered_map>

namespace orv {

CameraId CameraList::Add(CameraRecordPtr record) {
  if (!record) return 0;
  std::shared_ptr<CameraRecord> owned(std::move(record));
  std::lock_guard<std::mutex> lock(lock_);
  owned->id = ++last_id_;
  known_.Add(*owned);
  records_.push_back(std::move(owned));
  return last_id_;
}

bool CameraList::Contains(const CameraRecord& record) const {
  std::lock_guard<std::mutex> lock(lock_);
  return known_.Contains(record);
}

std::shared_ptr<CameraRecord> CameraList::Find(CameraId id) const {
  std::lock_guard<std::mutex> lock(lock_);
  // Ids grow in arrival order.
  const auto it =
      std::lower_bound(records_.begin(), records_.end(), id,
                       [](const std::shared_ptr<CameraRecord>& r, CameraId wanted) { return r->id < wanted; });
  return it != records_.end() && (*it)->id == id ? *it : nullptr;
}

size_t CameraList::Count() const {
  std::lock_guard<std::mutex> lock(lock_);
  return records_.size();
}

std::vector<CameraRecord*> CameraList::Records() const {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<CameraRecord*> out;
  out.reserve(records_.size());
  for (const auto& record : records_) out.push_back(record.get());
  return out;
}

std::vector<std::shared_ptr<CameraRecord>> CameraList::Hold(const std::vector<CameraRecord*>& records) const {
  std::vector<std::shared_ptr<CameraRecord>> out(records.size());
  std::lock_guard<std::mutex> lock(lock_);
  std::unordered_map<const CameraRecord*, const std::shared_ptr<CameraRecord>*> by_address;
  by_address.reserve(records_.size());
  for (const auto& held : records_) by_address.emplace(held.get(), &held);
  for (size_t i = 0; i < records.size(); ++i) {
    const auto it = by_address.find(records[i]);
    if (it != by_address.end()) out[i] = *it->second;
  }
  return out;
}

void CameraList::Clear() {
  std::vector<std::shared_ptr<CameraRecord>> doomed;
  {
    std::lock_guard<std::mutex> lock(lock_);
    doomed.swap(records_);
    known_.Clear();
  }
  // Front to back, outside the lock.
  for (auto& record : doomed) record.reset();
}

}  // namespace orv
