#pragma once
// orvandel-cli firewall [--check]: reports the host firewall's rule for camera replies,
// and without --check adds or repairs it (which may ask for the administrator's password).

#include <ostream>
#include <string>
#include <vector>

namespace orv::cli {

// 0: the rule is in place everywhere; 1: it is missing or could not be read or added
// somewhere; 2: usage; 3: no host firewall that we know is present.
int FirewallMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace orv::cli
