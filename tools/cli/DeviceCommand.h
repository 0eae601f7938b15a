#pragma once
// The device commands of the command-line tool: a discovery as the options describe, the
// plan shown and confirmed, then one BatchRun on the selected cameras, as the app runs it,
// and one result line per camera as soon as it is known (BatchPrinter, on the calling
// thread).

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace orv::cli {

// True for reboot, reset, firmware, set-ip, http and set-time.
bool IsDeviceCommand(const std::string& command);

// `interactive`: stdin is a terminal, so the tool may ask for confirmation on `in`.
// Exit status (Usage.h): 0 every selected camera succeeded (and, when checked, its change
// was verified), 1 some failed or were not verified, 2 a usage error or nothing done (an
// unmatched --select item, no confirmation), 4 the discovery or the command threads could
// not run.
int DeviceCommandMain(const std::string& command, const std::vector<std::string>& args, std::istream& in,
                      std::ostream& out, std::ostream& err, bool interactive);

}  // namespace orv::cli
