#pragma once
// The ONVIF device service over HTTP: one SOAP request per connection, POSTed to the
// device-service address a ProbeMatch gave, authenticated by a WS-Security UsernameToken
// made from the device credentials setting. Each exchange is bounded in time (connect and
// every wait) and size (the HTTP client's caps, then kMaxSoapResponseBytes for the XML).
//
// Many devices also demand HTTP authentication on the transport: the vendor requests' own
// AuthNegotiator answers it, with the ONVIF policy (AuthPolicy::OnvifTransport). The first request
// of a device carries none (the UsernameToken is in the body); a 401 with a Digest challenge
// is answered with the same credentials (any Digest algorithm, a stale nonce renewed once)
// and the device is remembered, so its later requests carry Digest directly. Basic goes only
// to a device that offers nothing else, over HTTPS or with the user's word (else
// kBasicRefused, no password sent). A 401 that still stands is reported as kUnauthorized.
//
// Threads: any worker thread; every call uses its own client.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/CameraRecord.h"
#include "model/DeviceCredentials.h"
#include "net/HttpClient.h"
#include "net/auth/HttpAuth.h"
#include "protocols/CameraDriver.h"
#include "protocols/onvif/OnvifXml.h"

namespace orv::onvif {

inline constexpr int kSoapConnectLimitMs = 1000;
inline constexpr int kSoapReceiveLimitMs = 3000;

// Where a checked address (ParseDeviceAddress, ParseCameraUri) sends its requests: exactly
// its dotted host and port, its authority for the Host header, its path and query.
UrlParts UrlPartsOf(const DeviceAddress& address);

enum class CallResult { kOk, kFault, kUnauthorized, kNoAnswer, kMalformed, kBasicRefused };

struct SoapExchange {
  int status = 0;  // HTTP status; 0 without a response
  // The device offers only Basic over plain HTTP and the user did not allow it: its 401
  // stands, and no password was sent.
  bool basic_refused = false;
  std::string body;         // the response body
  std::string header;       // the response's header block (its challenges on a 401)
  std::string tls_key;      // over HTTPS: the key the device showed
  bool tls_secure = false;  // over HTTPS with that key accepted (see CHttpClient::LastExchangeSecure)
};

// POSTs `envelope` to `url`, authenticated on the transport as the device asks with
// `credentials` and the scheme table `auth_cache` (not owned; null: the client's own);
// false when no whole response came back.
bool PostSoap(const std::string& url, const std::string& envelope, SoapExchange& out, const std::atomic<bool>* cancel,
              const DeviceCredentials& credentials, AuthCache* auth_cache, const TlsTrust& tls = {});

// The camera's clock less the PC's, in seconds, from GetSystemDateAndTime, which a device
// answers to anyone: it is asked without any credentials (a device that wants them for it
// is not given them). Every UsernameToken then carries the camera's time in its Created,
// since a camera refuses a token too far from its own clock (often 5 s). nullopt when the
// camera gave no UTC time; the PC's clock is used then.
std::optional<int64_t> ReadClockOffset(const std::string& url, const std::atomic<bool>* cancel,
                                       const TlsTrust& tls = {});

// Fills the record from GetDeviceInformation (model, serial number, firmware version) and
// GetNetworkInterfaces (MAC, addressing mode, mask) at its device_service address, asking
// with `credentials` (the camera's, or the command's own account for the check after a
// command); `auth_cache` as for PostSoap. The camera's clock is read first (clock_known,
// clock_offset_s). kOk when the device information came.
// An "https://" device service is asked over TLS, its key judged with `known` (null: pins
// of this call only) by the record's MAC; without one, against the MAC GetNetworkInterfaces
// names: a changed key drops the answer (kNoAnswer) and notes the refusal in `known`.
CallResult QueryDevice(CameraRecord& camera, const std::atomic<bool>* cancel, const DeviceCredentials& credentials,
                       AuthCache* auth_cache, KnownCameras* known = nullptr);
// The same with the account chosen once the camera is known: after the clock question,
// which needs no account, the kernel's neighbour table names the MAC that answers at the
// camera's address on the link, and `account_for` is asked with the record as that makes it
// (that MAC, or the record's own), so that an ONVIF camera gets its own account from the
// first request that carries one, never the default first. A device whose
// GetNetworkInterfaces claims another MAC than the link shows gets `identity_doubt`.
using AccountFor = std::function<DeviceCredentials(const CameraRecord&)>;
CallResult QueryDevice(CameraRecord& camera, const std::atomic<bool>* cancel, const AccountFor& account_for,
                       AuthCache* auth_cache, KnownCameras* known = nullptr);

// The device commands on an ONVIF camera's device service (`target.device_service`), each
// authenticated like QueryDevice with the target's account, cache and cancel flag; true
// when the device accepted the command. Every request of one command carries the target's
// account, also one that goes to its new address, and the camera's time (ReadClockOffset,
// once per command).
bool SystemReboot(const DeviceTarget& target);
bool FactoryDefaultHard(const DeviceTarget& target);
// Static (`dhcp` false: address, mask, gateway in network order) or DHCP addressing of the
// camera's first enabled interface; the gateway is set after the interface.
bool SetAddress(const DeviceTarget& target, bool dhcp, uint32_t address, uint32_t mask, uint32_t gateway);
// GetUsers (the account's level), then SetUser of `user` with `password` and that level,
// authenticated with the target's (old) account. kFail without the password sent when the
// account is not one of the device's, or the device service is plain HTTP and `plain_http`
// is false (the password travels readable in the body).
CommandResult SetUserPassword(const DeviceTarget& target, std::string_view user, std::string_view password,
                              bool plain_http);
// StartFirmwareUpgrade, then the image POSTed to the upload address the device returned
// (which must be on the camera's own address).
bool UpgradeFirmware(const DeviceTarget& target, const void* image, size_t length, int receive_limit_ms);
// The clock. From the PC: SetSystemDateAndTime Manual with the PC's UTC time as the request
// is made. NTP: SetNTP with the servers, then SetSystemDateAndTime NTP. DaylightSavings
// stays as GetSystemDateAndTime told it.
bool SetTime(const DeviceTarget& target, const TimeSetting& setting);

// What the camera says of its clock: its offset (asked without credentials, as
// ReadClockOffset), its DateTimeType and, when `with_ntp`, its NTP servers (GetNTP, with the
// target's account); `ntp_read` false when GetNTP was not answered.
struct ClockSettings {
  std::optional<int64_t> offset_s;
  std::string type;
  bool ntp_read = false;
  std::vector<std::string> ntp_servers;
};
ClockSettings ReadClockSettings(const DeviceTarget& target, bool with_ntp);

// The snapshot URI of the camera's first media profile: the media service's address
// (GetCapabilities of Media, else GetServices), GetProfiles there and GetSnapshotUri of the
// first profile, each with the target's account, stamped in the camera's time. The media
// address and the URI must be on the camera's own address (ParseCameraUri with
// target.address); anything else is refused unasked. Bounded as every SOAP exchange, and
// ended at once by target.cancel.
struct SnapshotUriAnswer {
  enum class Kind { kUri, kNoSnapshot, kUnauthorized, kBasicRefused, kFailed };
  Kind kind = Kind::kFailed;
  std::string uri;     // kUri: as the camera wrote it, checked by ParseCameraUri
  std::string reason;  // otherwise: in plain words, camera text cut and never markup
};
SnapshotUriAnswer FindSnapshotUri(const DeviceTarget& target);

}  // namespace orv::onvif
