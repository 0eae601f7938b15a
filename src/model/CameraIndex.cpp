#include "model/CameraIndex.h"

#include "base/AsciiText.h"

namespace orv {

std::string CameraIndex::KeyOf(const CameraRecord& record) {
  std::string key(reinterpret_cast<const char*>(record.mac), sizeof record.mac);
  // The address folded as IsSameCamera compares it (EqualsIgnoringCase).
  for (char c : record.ip_address) key += AsciiLower(c);
  // A claim is keyed apart, by the host that made it (as IsSameCamera tells them apart).
  if (record.address_trust != AddressTrust::kConfirmed) {
    key += '\n';
    key += record.reply_source;
  }
  return key;
}

bool CameraIndex::Contains(const CameraRecord& record) const { return keys_.count(KeyOf(record)) != 0; }

bool CameraIndex::Add(const CameraRecord& record) { return keys_.insert(KeyOf(record)).second; }

}  // namespace orv
