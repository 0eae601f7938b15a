#pragma once
// A camera protocol's device commands, one implementation per protocol folder (psia/,
// cgi/, vendor/, onvif/, http/). ops/ resolves a camera's record into a DeviceTarget, looks
// the driver of the command up in its protocol registry and calls it; a driver never reads a
// record nor asks for credentials: everything it needs comes in the target, by value.
//
// A command a protocol does not have is not supported by its driver: the base class's
// default fails it (kFail; the free command kNotAvailable) without sending anything.
//
// Threads: the drivers are stateless; one object serves every pool worker at once. Each call
// blocks its worker for the exchange and ends at once, failing, when target.cancel turns
// true.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "model/DeviceCredentials.h"
#include "net/tls/KnownCameras.h"
#include "protocols/Addressing.h"
#include "protocols/CameraHttp.h"
#include "protocols/CameraTime.h"

namespace orv {

class AuthCache;
class CHttpClient;
class KnownCameras;

// What a command came to. Reboot, reset, upload and set-IP: kSuccess or kFail; the free
// HTTP command: kHttpOk (status 200), kHttpFail (answered "FAIL") or kNotAvailable (no
// answer, or another status); any of them kUnauthorized when the camera refused the
// credentials, kBasicRefused when it offers only Basic over plain HTTP and the user did not
// allow it (no password was sent).
// kCertificateChanged: the camera's HTTPS key is not the one pinned for its MAC, and nothing
// was sent to it. kNotStarted is no camera's answer: a batch that stopped after its failures
// (BatchPlan::stop_after_failures) gives it to the cameras it never sent the command to.
enum class CommandResult {
  kFail,
  kSuccess,
  kHttpOk,
  kHttpFail,
  kNotAvailable,
  kUnauthorized,
  kBasicRefused,
  kCertificateChanged,
  kMacMismatch,  // another MAC than the camera's answers at its address: nothing was sent
  kNotStarted,
};

// The camera a command goes to, resolved by ops from its record before the command.
struct DeviceTarget {
  std::string address;  // dotted IPv4, where the requests go
  uint16_t port = 0;    // its HTTP port; 0 for 80
  bool tls = false;     // that port speaks HTTPS
  uint8_t mac[6] = {};
  std::string local_address;   // the adapter it was found on (dotted)
  std::string device_service;  // its ONVIF device service; empty for the others
  DeviceCredentials credentials;
  AuthCache* auth_cache = nullptr;            // not owned; what every client of the command uses
  KnownCameras* known_cameras = nullptr;      // not owned; the session's pinned HTTPS keys
  bool https_first = false;                   // vendor requests try HTTPS on 443 first
  const std::atomic<bool>* cancel = nullptr;  // not owned; null for none

  std::string BaseUrl() const { return CameraBaseUrl(address, port, tls); }
  // The MAC as FormatMac writes it; empty when it is all zero (not known).
  std::string MacText() const;
};

// A set-IP command's new settings; address, mask and gateway in network order (zero for
// DHCP and APIPA).
struct AddressSetting {
  Addressing addressing = Addressing::Static;
  uint32_t address = 0;
  uint32_t mask = 0;
  uint32_t gateway = 0;
};

struct SetAddressOutcome {
  CommandResult result = CommandResult::kFail;
  // The camera acknowledged it as moved: its record is to show the new settings. (A CGI
  // set-IP leaves that to the check or the next discovery, as the camera answers only once
  // it has moved.)
  bool moved = false;
};

struct FreeCommandOutcome {
  CommandResult result = CommandResult::kNotAvailable;
  std::string log;  // the command log of this camera, ending in its separator line
};

// A set-password command: the camera account whose password changes and its new password.
// Both protocols carry the new password in the request body, readable on plain HTTP: it goes
// over plain HTTP only with `plain_http` (the user's word), else only over HTTPS with an
// accepted key. The views are the caller's; a driver never keeps, logs or words them.
struct PasswordSetting {
  std::string_view user;
  std::string_view password;
  bool plain_http = false;
};

// FirmwareUpdate: the share of the image sent, 0 to 100, told when it changes.
using UploadProgress = std::function<void(int percent)>;

class CameraDriver {
 public:
  virtual ~CameraDriver() = default;
  // The protocol's name ("psia", "cgi", "vendor", "onvif", "http").
  virtual const char* Name() const = 0;
  // False for a protocol that reaches the camera by its MAC from the adapter it was found
  // on, not at its address (the set-IP datagram): such a command goes even to a camera
  // whose address cannot be a camera's.
  virtual bool UsesCameraAddress() const { return true; }

  virtual CommandResult Reboot(const DeviceTarget& target) const;
  virtual CommandResult FactoryReset(const DeviceTarget& target) const;
  virtual CommandResult UpdateFirmware(const DeviceTarget& target, std::span<const uint8_t> image,
                                       const UploadProgress& progress) const;
  virtual SetAddressOutcome SetAddress(const DeviceTarget& target, const AddressSetting& setting) const;
  // A GET of `command` (a path and query as typed) at the camera's base URL.
  virtual FreeCommandOutcome SendCommand(const DeviceTarget& target, std::string_view command) const;
  // Gives the account `setting.user` the new password, with the target's account (the old
  // one) authenticating the request. kSuccess when the camera acknowledged it (the check then
  // logs in with it); kFail when it refused, or without anything sent when the protocol has
  // no such command or the user is not one of the camera's.
  virtual CommandResult SetPassword(const DeviceTarget& target, const PasswordSetting& setting) const;
  // The camera's clock: the PC's UTC time (taken as the request is made) or NTP servers.
  virtual CommandResult SetTime(const DeviceTarget& target, const TimeSetting& setting) const;
};

// Gives `client` the target's cancel flag, credentials, authentication cache, MAC, pinned keys
// and HTTPS first: what every HTTP client of a command is made with.
// The TLS trust of the target's camera (its MAC and the session's pins).
TlsTrust TargetTls(const DeviceTarget& target);
void UseTarget(CHttpClient& client, const DeviceTarget& target);
// A command's result over HTTP: kUnauthorized when the camera refused the credentials,
// else kSuccess or kFail as `ok` says.
CommandResult HttpCommandResult(const CHttpClient& client, bool ok);

// The separator that ends each camera's command log.
inline constexpr const char* kCommandLogSeparator = "===============================\r\n\r\n";

}  // namespace orv
