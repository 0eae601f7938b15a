#pragma once
// The device commands of the command-line tool: a discovery as the options describe, then
// one command job per selected camera on a started worker pool, as the app's batch runs
// them, and one result line per camera.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace orv::cli {

// True for reboot, reset, firmware, set-ip and http.
bool IsDeviceCommand(const std::string& command);

// `interactive`: stdin is a terminal, so the tool may ask for confirmation on `in`.
// Exit status: 0 every selected camera succeeded, 1 some failed, 2 usage error, failed
// discovery or nothing done.
int DeviceCommandMain(const std::string& command, const std::vector<std::string>& args, std::istream& in,
                      std::ostream& out, std::ostream& err, bool interactive);

}  // namespace orv::cli
