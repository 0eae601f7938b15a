#include "PlanCommand.h"

#include "base/StateFiles.h"
#include "export/TextSafety.h"

namespace orv::cli {

bool ReadPlanFile(const std::string& path, std::vector<AddressPlanRow>& rows, std::string& error) {
  std::string text, why;
  // A missing file reads as empty to the state files' reader; a plan must be there.
  if (!ReadSmallFile(path, kMaxPlanBytes, text, why)) {
    error = why;
    return false;
  }
  if (text.empty()) {
    error = path + ": empty or missing";
    return false;
  }
  if (!ParseAddressPlan(text, rows, why)) {
    error = path + ": " + why + "; nothing was sent";
    return false;
  }
  return true;
}

bool PlanCameras(const std::vector<AddressPlanRow>& rows, const std::vector<CameraRecord*>& found,
                 const std::string& path, std::ostream& err, std::vector<CameraRecord*>& selected,
                 std::vector<AddressSetting>& settings) {
  const std::vector<AddressPlanEntry> entries = JudgeAddressPlan(rows, found);
  size_t faults = 0;
  err << "Address plan " << EscapeForTerminal(path) << ":\n";
  for (const AddressPlanEntry& e : entries) {
    err << "  line " << e.row.line << ": " << EscapeForTerminal(e.row.key);
    if (e.camera)
      err << " "
          << EscapeForTerminal(e.camera->name.empty() ? e.camera->ip_address
                                                      : e.camera->name + " (" + e.camera->ip_address + ")");
    err << " \u2192 " << DescribeSetting(e.row.setting) << ": " << EscapeForTerminal(e.verdict) << "\n";
    if (e.fault != PlanFault::kNone) ++faults;
  }
  if (faults > 0) {
    err << "orvandel-cli: " << faults << (faults == 1 ? " row has a fault" : " rows have faults")
        << "; nothing was sent (remove " << (faults == 1 ? "it" : "them") << " from the plan and run again)\n";
    return false;
  }
  for (const AddressPlanEntry& e : entries) {
    selected.push_back(e.camera);
    settings.push_back(e.row.setting);
  }
  return true;
}

}  // namespace orv::cli
