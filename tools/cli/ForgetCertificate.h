#pragma once
// orvandel-cli forget-certificate ITEMS: removes the pinned HTTPS keys of cameras from the
// known_cameras file, so that the next request to each pins the key it shows then (how a
// changed key is accepted). ITEMS as --select takes them: a MAC address is removed by MAC,
// an IP address removes the pins made at that address, and a serial number is looked up by
// a discovery (the discovery options apply) and removed by the MAC of the camera found.

#include <ostream>
#include <string>
#include <vector>

namespace orv::cli {

int ForgetCertificateMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace orv::cli
