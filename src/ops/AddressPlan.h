#pragma once
// An address plan: a CSV file that says which camera gets which IP settings, read and judged
// before anything is sent, then sent as one set-IP batch (BatchPlan::settings) with its check.
//
// The file: a header line naming the columns, `mac` or `serial` (which camera), `address`
// (a dotted address, or `dhcp`), `mask` and `gateway` (for a static address), in any order
// and case, comma-separated, values optionally in double quotes; blank lines and lines that
// begin with # are skipped. A file that breaks these rules is refused whole, with the line
// (and the column) at fault: nothing of it is judged or sent.
//
// Each row is then judged against the cameras found and the network: the camera not found
// (or claimed by several devices, or named by two rows), an address given twice in the plan, an address another
// listed camera holds, an address that answers on the network, one outside the subnet of the
// adapter the camera was found on, settings that cannot be (CheckStaticIpPlan). Rows with a
// fault are never sent; the front ends send a plan only once it has none left (the user
// removes them).
//
// Threads: plain functions on the caller's thread; JudgeAddressPlan reads the records it is
// given (the owner's) and waits for ProbeAddresses (about a second).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/CameraRecord.h"
#include "net/Adapters.h"
#include "net/AddressProbe.h"
#include "protocols/CameraDriver.h"

namespace orv {

inline constexpr size_t kMaxPlanBytes = 1024 * 1024;
inline constexpr size_t kMaxPlanRows = 4096;

struct AddressPlanRow {
  int line = 0;        // in the file, from 1
  bool by_mac = true;  // the key is a MAC (FormatMac's form), else a serial number
  std::string key;
  AddressSetting setting;  // address, mask and gateway in network order
};

// The rows of the file's text; false with `error` ("line 4: ...") when it breaks the rules.
bool ParseAddressPlan(std::string_view text, std::vector<AddressPlanRow>& rows, std::string& error);

enum class PlanFault {
  kNone,
  kNotFound,       // no camera of that MAC or serial was found
  kClaimedTwice,   // several devices claim it
  kCameraTwice,    // another row names the same camera
  kDuplicate,      // the same static address on another row of the plan
  kUsedByCamera,   // another listed camera holds the address
  kAnswering,      // something on the network answers at the address
  kOutsideSubnet,  // not in the subnet of the camera's adapter
  kBadSettings,    // the settings cannot be (mask, gateway, address)
};

struct AddressPlanEntry {
  AddressPlanRow row;
  CameraRecord* camera = nullptr;  // the camera it names, when exactly one was found
  PlanFault fault = PlanFault::kNone;
  std::string verdict;  // "ok", or what is wrong, in a few words
};

// How the network is asked whether addresses are in use (ProbeAddresses; tests give their own).
using AddressProber = std::function<std::vector<AddressProbeResult>(const std::vector<uint32_t>& host_order)>;

// Judges every row against `cameras` (those found), the local adapters and the network.
std::vector<AddressPlanEntry> JudgeAddressPlan(const std::vector<AddressPlanRow>& rows,
                                               const std::vector<CameraRecord*>& cameras,
                                               const std::vector<Adapter>& adapters, const AddressProber& prober);
// The same with this machine's adapters.
std::vector<AddressPlanEntry> JudgeAddressPlan(
    const std::vector<AddressPlanRow>& rows, const std::vector<CameraRecord*>& cameras,
    const AddressProber& prober = [](const std::vector<uint32_t>& a) { return ProbeAddresses(a); });

// Whether any entry has a fault.
bool PlanHasFaults(const std::vector<AddressPlanEntry>& entries);
// "10.0.0.5 mask 255.255.255.0 gateway 10.0.0.1", or "DHCP".
std::string DescribeSetting(const AddressSetting& setting);

}  // namespace orv
