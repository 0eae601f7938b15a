#pragma once
// A batch of device commands in a lab test, run as the app and the CLI run it (BatchRun),
// its results and logs collected by camera address.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CommandResults.h"
#include "model/CameraRecord.h"
#include "ops/CameraSession.h"
#include "ops/DeviceCommands.h"

namespace orv::lab {

// One job of `kind` per camera of `session` (its credentials and authentication table); `data` is the firmware image of
// `length` bytes (FirmwareUpdate) or the zero-terminated command text (HttpCommand). The results (and the HttpCommand
// logs) land in `results`; returns them once the batch has ended (60 s at most).
std::map<std::string, CommandResult> RunLabBatch(CameraSession& session, const std::vector<CameraRecord*>& cameras,
                                                 CommandKind kind, CommandResults& results, const void* data = nullptr,
                                                 int32_t length = 0);

}  // namespace orv::lab
