#include "discovery/CameraIndex.h"

#include <cstring>

namespace orv {

std::string CameraIndex::KeyOf(const CameraRecord& record) {
  std::string key(reinterpret_cast<const char*>(record.mac), sizeof record.mac);
  const size_t length = strnlen(record.ip_address, sizeof record.ip_address);
  for (size_t i = 0; i < length; ++i) {
    char c = record.ip_address[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // as strcasecmp folds
    key += c;
  }
  return key;
}

bool CameraIndex::Contains(const CameraRecord& record) const { return keys_.count(KeyOf(record)) != 0; }

bool CameraIndex::Add(const CameraRecord& record) { return keys_.insert(KeyOf(record)).second; }

}  // namespace orv
