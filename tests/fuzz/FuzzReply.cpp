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
  // Every text field holds at most its field's width, and no NUL.
  for (const auto& [text, width] : {std::pair{&record->name, 16}, std::pair{&record->model, 32},
                                    std::pair{&record->serial_number, 16}, std::pair{&record->ip_address, 15}})
    FUZZ_CHECK(text->size() <= size_t(width) && text->find('\0') == std::string::npos);
  FUZZ_CHECK(record->mac_text.size() == 17);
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
