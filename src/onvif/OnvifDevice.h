#pragma once
// The ONVIF device service over HTTP: one SOAP request per connection, POSTed to the
// device-service address a ProbeMatch gave, authenticated by a WS-Security UsernameToken
// made from the device credentials setting. Each exchange is bounded in time (connect and
// every wait) and size (the HTTP client's caps, then kMaxSoapResponseBytes for the XML).
//
// HTTP authentication on the transport (a 401 with "WWW-Authenticate: Digest") is left to
// the HTTP client: once it answers a Digest challenge itself, PostSoap gets it for free.
// Until then a 401 is reported as kUnauthorized.
//
// Threads: any worker thread; every call uses its own client.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "discovery/CameraRecord.h"
#include "onvif/OnvifXml.h"

namespace orv::onvif {

inline constexpr int kSoapConnectLimitMs = 1000;
inline constexpr int kSoapReceiveLimitMs = 3000;

enum class CallResult { kOk, kFault, kUnauthorized, kNoAnswer, kMalformed };

struct SoapExchange {
  int status = 0;    // HTTP status; 0 without a response
  std::string body;  // the response body
};

// POSTs `envelope` to `url`; false when no whole response came back.
bool PostSoap(const std::string& url, const std::string& envelope, SoapExchange& out,
              const std::atomic<bool>* cancel = nullptr);

// Fills the record from GetDeviceInformation (model, serial number, firmware version) and
// GetNetworkInterfaces (MAC, addressing mode, mask) at its device_service address.
// kOk when the device information came.
CallResult QueryDevice(CameraRecord& camera, const std::atomic<bool>* cancel = nullptr);

// The device commands on an ONVIF camera's device service (`camera.device_service`),
// each authenticated like QueryDevice; true when the device accepted the command.
bool SystemReboot(const CameraRecord& camera, const std::atomic<bool>* cancel);
bool FactoryDefaultHard(const CameraRecord& camera, const std::atomic<bool>* cancel);
// Static (`dhcp` false: address, mask, gateway in network order) or DHCP addressing of the
// camera's first enabled interface; the gateway is set after the interface.
bool SetAddress(const CameraRecord& camera, bool dhcp, uint32_t address, uint32_t mask, uint32_t gateway,
                const std::atomic<bool>* cancel);
// StartFirmwareUpgrade, then the image POSTed to the upload address the device returned
// (which must be on the camera's own address).
bool UpgradeFirmware(const CameraRecord& camera, const void* image, size_t length, int receive_limit_ms,
                     const std::atomic<bool>* cancel);


}  // namespace orv::onvif
