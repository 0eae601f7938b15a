#pragma once
// The ONVIF side of a simulated camera: WS-Discovery ProbeMatch answers and the device
// service (GetDeviceInformation, GetNetworkInterfaces, SystemReboot,
// SetSystemFactoryDefault, SetNetworkInterfaces, SetNetworkDefaultGateway) with
// WS-Security UsernameToken checking (PasswordDigest). Written from the ONVIF and WS-*
// texts independently of the client's code, by plain text search: the simulator is a test
// peer, not a parser anyone should copy.

#include <string>
#include <string_view>

#include "HttpResources.h"
#include "SimCamera.h"

namespace camsim {

inline constexpr const char* kOnvifDevicePath = "/onvif/device_service";
// Where StartFirmwareUpgrade tells the client to POST the image (logged like any request).
inline constexpr const char* kOnvifFirmwarePath = "/onvif/firmware";
// The media service (GetProfiles, GetSnapshotUri), named by GetCapabilities and GetServices;
// a camera with snapshot=none has none.
inline constexpr const char* kOnvifMediaPath = "/onvif/media_service";

// A WS-Discovery Probe whose Types are empty or name NetworkVideoTransmitter; its
// MessageID into `message_id`.
bool IsOnvifProbe(std::string_view datagram, std::string& message_id);

// The ProbeMatches answer of `camera` to the probe `relates_to`.
std::string BuildProbeMatch(const SimCamera& camera, const std::string& relates_to);

// The device service: `body` is the SOAP request, `user`/`password` what the camera
// accepts. `auth` is set to ok, bad or none (for the log).
HttpAnswer AnswerOnvifDevice(SimCamera& camera, const SimCamera& original, const std::string& body,
                             const std::string& user, const std::string& password, std::string& auth);

}  // namespace camsim
