#pragma once
// The free HTTP command's driver: a GET of the typed path at the camera's base URL, its
// answer logged. Status 200 is kHttpOk unless the body is "FAIL" (kHttpFail); no answer or
// another status is kNotAvailable. A path holding a control character is never sent.

#include "protocols/CameraDriver.h"

namespace orv {

class HttpCommandDriver final : public CameraDriver {
 public:
  const char* Name() const override { return "http"; }
  FreeCommandOutcome SendCommand(const DeviceTarget& target, std::string_view command) const override;
};

}  // namespace orv
