#pragma once
// set-ip --plan FILE: the address plan read before the discovery, judged row by row once the
// cameras are known, printed whole, and turned into the batch's cameras and their settings
// only when no row has a fault.

#include <ostream>
#include <string>
#include <vector>

#include "model/CameraRecord.h"
#include "ops/AddressPlan.h"

namespace orv::cli {

// Reads and parses the plan file (a regular file, at most kMaxPlanBytes); false with `error`
// ("FILE: line 4: ...") when it cannot be read or breaks the file's rules.
bool ReadPlanFile(const std::string& path, std::vector<AddressPlanRow>& rows, std::string& error);

// Judges the rows against the cameras found and prints every row with its verdict on `err`.
// True with `selected` and `settings` (one each, in the order of the rows) when no row has a
// fault; false when one has (then nothing is to be sent).
bool PlanCameras(const std::vector<AddressPlanRow>& rows, const std::vector<CameraRecord*>& found,
                 const std::string& path, std::ostream& err, std::vector<CameraRecord*>& selected,
                 std::vector<AddressSetting>& settings);

}  // namespace orv::cli
