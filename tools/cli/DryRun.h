#pragma once
// A device command's dry run (--dry-run): what the command would do to each selected camera,
// judged exactly as a real run judges it (the same discovery, selection and refusals), and
// then nothing sent. Each camera's line names the protocol that would carry the command,
// where it would go (the camera's base URL, or the set-IP datagram from the adapter it was
// found on) and what it would get; a camera that would get no request says why.
//
// Never a password: a set-password line names the account and where the new password comes
// from. An HTTP command's query is left out (it may hold a password), its length given.
//
// Plain functions on the calling thread.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "model/CameraRecord.h"
#include "ops/DeviceCommands.h"
#include "protocols/CameraDriver.h"
#include "protocols/CameraTime.h"

namespace orv::cli {

struct DryRunPlan {
  CommandKind kind = CommandKind::Reboot;
  // FirmwareUpdate
  std::string firmware_file;
  size_t firmware_bytes = 0;
  std::string firmware_sha256;
  // SetIp: each selected camera's setting, in selection order
  std::vector<AddressSetting> settings;
  std::string http_path;  // HttpCommand: as typed
  // SetPassword
  std::string user;
  bool generated = false;  // else one password from a file
  TimeSetting time;        // SetTime
  bool https_first = false;
};

// The plan as tab-separated lines, or with `json` one JSON array: for each camera ip, mac
// ("" when not known), action, protocol, transport ("http", "https", "https, then http" or
// "datagram"), url ("" for a datagram, which names its "adapter" instead), parameters (an
// object), send (false when it would get nothing) and reason (why not; "" when it would be
// sent).
void PrintDryRun(std::ostream& out, bool json, const DryRunPlan& plan, const std::vector<CameraRecord*>& selected);

}  // namespace orv::cli
