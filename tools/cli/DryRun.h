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

#include <ostream>
#include <string>
#include <vector>

#include "model/CameraRecord.h"
#include "ops/BatchRun.h"

namespace orv::cli {

// What a batch's plan leaves out that its dry run names.
struct DryRunNotes {
  std::string firmware_file;  // FirmwareUpdate: the image's file, as given
  bool generated = false;     // SetPassword: generated passwords (else one from a file)
  bool https_first = false;   // vendor requests try HTTPS on 443 first
};

// The plan as tab-separated lines, or with `json` one JSON array: for each camera ip, mac
// ("" when not known), action, protocol, transport ("http", "https", "https, then http" or
// "datagram"), url ("" for a datagram, which names its "adapter" instead), parameters (an
// object), send (false when it would get nothing) and reason (why not; "" when it would be
// sent).
// `plan` is the batch that a real run would start on `selected`, built the same way.
void PrintDryRun(std::ostream& out, bool json, const BatchPlan& plan, const DryRunNotes& notes,
                 const std::vector<CameraRecord*>& selected);

}  // namespace orv::cli
