// The set-IP acknowledgement check.
#include <span>

#include "FuzzCheck.h"
#include "protocols/vendor/Datagrams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool ack = orv::IsSetIpAcknowledgement(std::span<const uint8_t>(data, size));
  FUZZ_CHECK(!ack || (size == orv::kSetIpReplySize && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 5));
  return 0;
}
