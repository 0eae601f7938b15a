// The discovery reply parser and the record it fills, the duplicate index and the address
// check of what the reply names.
#include <cstring>
#include <span>

#include "FuzzCheck.h"
#include "base/Ipv4.h"
#include "model/CameraIndex.h"
#include "protocols/vendor/Datagrams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> datagram(data, size);
  orv::CameraRecordPtr record = orv::ParseDiscoveryReply(datagram, "192.168.77.1");
  FUZZ_CHECK(!record || size == orv::kDiscoveryReplySize);
  if (!record) return 0;
  // Every text field is terminated within its buffer.
  FUZZ_CHECK(strnlen(record->name, sizeof record->name) < sizeof record->name);
  FUZZ_CHECK(strnlen(record->model, sizeof record->model) < sizeof record->model);
  FUZZ_CHECK(strnlen(record->serial_number, sizeof record->serial_number) < sizeof record->serial_number);
  FUZZ_CHECK(strnlen(record->ip_address, sizeof record->ip_address) < sizeof record->ip_address);
  FUZZ_CHECK(std::strlen(record->mac_text) == 17);
  const uint32_t claimed = orv::ParseDottedNet(record->ip_address);
  const orv::AddressTrust trust = orv::ClaimedAddressTrust(claimed, claimed, record->subnet_mask, {"192.168.77.1"});
  FUZZ_CHECK(trust == orv::AddressTrust::kConfirmed || trust == orv::AddressTrust::kUnconfirmed ||
             trust == orv::AddressTrust::kNever);
  const uint32_t host = orv::NetToHost(claimed);
  if ((host >> 24) == 127 || host == 0 || (host >> 28) >= 0xE) FUZZ_CHECK(trust == orv::AddressTrust::kNever);
  orv::CameraIndex index;
  FUZZ_CHECK(index.Add(*record));
  FUZZ_CHECK(index.Contains(*record));
  FUZZ_CHECK(!index.Add(*record));
  return 0;
}
