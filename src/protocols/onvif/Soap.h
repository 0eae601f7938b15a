#pragma once
// The messages Orvandel sends to ONVIF devices, each from a fixed template: every value
// put into one (a user name, an address, a token a camera gave) is XML-escaped first, and
// no text a camera sent is ever pasted in as markup.
//
// Authentication is WS-Security UsernameToken with PasswordDigest:
// Base64(SHA-1(nonce + created + password)), the nonce 16 random bytes (RAND_bytes), the
// hash from libcrypto's EVP interface. The password itself never travels.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/CameraHttp.h"

namespace orv::onvif {

// "uuid:" and a random version-4 UUID.
std::string NewMessageId();

// The WS-Discovery Probe for dn:NetworkVideoTransmitter (sent to 239.255.255.250:3702).
std::string BuildProbe(std::string_view message_id);

// XmlEscape (protocols/CameraHttp.h) escapes every text that goes into an envelope.
using orv::XmlEscape;

struct UsernameToken {
  std::string user;
  std::string nonce;    // raw bytes
  std::string created;  // UTC, e.g. 2026-12-16T12:00:00Z
  std::string digest;   // Base64 of the SHA-1
};
// A token for `user`/`password` with a fresh nonce and the current time; the raw nonce
// and time may be given (tests).
UsernameToken MakeUsernameToken(std::string_view user, std::string_view password, std::string nonce = {},
                                std::string created = {});
// The time `offset_s` seconds from the PC's now, as a token's Created is written: a camera
// refuses a token too far from its own clock, so the offset is the camera's (its clock less
// the PC's).
std::string CreatedAt(int64_t offset_s);
// Base64(SHA-1(nonce + created + password)); empty if libcrypto fails.
std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password);
std::string Base64(std::string_view bytes);

// The device-service requests. `token` null: no Security header.
std::string BuildGetSystemDateAndTime();
std::string BuildGetDeviceInformation(const UsernameToken* token);
std::string BuildGetNetworkInterfaces(const UsernameToken* token);
std::string BuildSystemReboot(const UsernameToken* token);
std::string BuildSetSystemFactoryDefaultHard(const UsernameToken* token);
std::string BuildStartFirmwareUpgrade(const UsernameToken* token);
// Static address (`dhcp` false) or DHCP for the interface `interface_token`.
std::string BuildSetNetworkInterfaces(const UsernameToken* token, std::string_view interface_token, bool dhcp,
                                      std::string_view address, int prefix);
std::string BuildSetNetworkDefaultGateway(const UsernameToken* token, std::string_view gateway);
std::string BuildGetUsers(const UsernameToken* token);
// SetUser of the account `user` with its new `password` and its `level` (kept as it was).
std::string BuildSetUser(const UsernameToken* token, std::string_view user, std::string_view password,
                         std::string_view level);
// The clock: Manual with `utc_s` as its UTCDateTime, or NTP (no UTCDateTime);
// DaylightSavings as the camera had it. The time zone is left as it is.
std::string BuildSetSystemDateAndTime(const UsernameToken* token, bool ntp, bool daylight_savings, int64_t utc_s);
// NTP servers set by hand (FromDHCP false): an IPv4Address for a dotted address, a DNSname
// for a host name.
std::string BuildSetNtp(const UsernameToken* token, const std::vector<std::string>& servers);
std::string BuildGetNtp(const UsernameToken* token);

// The media service's address: GetCapabilities of the Media category, and GetServices
// (without their capabilities) for a device that answers only that.
std::string BuildGetMediaCapabilities(const UsernameToken* token);
std::string BuildGetServices(const UsernameToken* token);
// The media service (ver10): the profiles, and the snapshot URI of the profile `profile_token`.
std::string BuildGetProfiles(const UsernameToken* token);
std::string BuildGetSnapshotUri(const UsernameToken* token, std::string_view profile_token);

}  // namespace orv::onvif
