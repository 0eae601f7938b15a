#pragma once
// The cameras' PSIA interface (/PSIA/System/...): the device-information query (firmware
// version and date), the reboot and firmware-upload resources, and the rule of their
// answers (a status document whose <statusCode> is 1).
//
// Threads: any; every call works on the caller's client and record.

#include <string_view>

#include "model/CameraRecord.h"

namespace orv {

class CHttpClient;

inline constexpr const char* kPsiaDeviceInfoPath = "/PSIA/System/deviceInfo";
inline constexpr const char* kPsiaRebootPath = "/PSIA/System/reboot";
inline constexpr const char* kPsiaUpdateFirmwarePath = "/PSIA/System/updateFirmware";

// One exchange on `client`: writes the camera's firmware version and date into `camera`
// ("Not Available" when it did not answer, with the reason in `firmware_reason`;
// kUnauthorizedText when it refused us).
void QueryPsiaDeviceInfo(CHttpClient& client, CameraRecord& camera);

// A command's answer: performed, and a <statusCode> of 1.
bool PsiaStatusOk(bool performed, std::string_view body);

}  // namespace orv
