#pragma once
// The cameras' PSIA interface (/PSIA/System/...): the device-information query (firmware
// version and date), the reboot and firmware-upload resources, and the rule of their
// answers (a status document whose <statusCode> is 1).
//
// Threads: any; every call works on the caller's client and record.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/CameraRecord.h"

namespace orv {

class CHttpClient;

inline constexpr const char* kPsiaDeviceInfoPath = "/PSIA/System/deviceInfo";
inline constexpr const char* kPsiaRebootPath = "/PSIA/System/reboot";
inline constexpr const char* kPsiaUpdateFirmwarePath = "/PSIA/System/updateFirmware";
// The camera's accounts: GET lists them (a UserList of User elements), PUT of
// kPsiaUsersPath + "/" + ID changes one (a User document).
inline constexpr const char* kPsiaUsersPath = "/PSIA/Security/AAA/users";
// At most this many users are read from a list; a list with more is refused.
inline constexpr size_t kMaxPsiaUsers = 256;

struct PsiaUser {
  std::string id;         // letters, digits, '-' and '_' only (it goes into the path), 1 to 32
  std::string user_name;  // its entities decoded
};
// The camera's clock: a <Time> document (timeMode NTP or manual, localTime, timeZone) and
// its NTP servers (an <NTPServerList>).
inline constexpr const char* kPsiaTimePath = "/PSIA/System/time";
inline constexpr const char* kPsiaNtpServersPath = "/PSIA/System/time/ntpServers";
// The streaming resource's still picture of the first channel (a JPEG), behind the
// camera's authentication; a camera without one answers 404.
inline constexpr const char* kPsiaPicturePath = "/PSIA/Streaming/channels/1/picture";

// One exchange on `client`: writes the camera's firmware version and date into `camera`
// ("Not Available" when it did not answer, with the reason in `firmware_reason`;
// kUnauthorizedText when it refused us).
void QueryPsiaDeviceInfo(CHttpClient& client, CameraRecord& camera);

// What a <Time> document says. `utc_s`: its localTime in UTC (the time's own zone
// designator, else its timeZone's standard offset); nullopt when neither can be read.
struct PsiaTime {
  std::string mode;  // "NTP", "manual" or what else the camera wrote (at most 16 bytes)
  std::optional<int64_t> utc_s;
};
// nullopt when `body` is no <Time> document.
std::optional<PsiaTime> ParsePsiaTime(std::string_view body);
// The <Time> document of a PUT: `mode` "manual" with `utc_s` as its localTime (UTC, "Z"),
// or "NTP" without one; the camera keeps its time zone.
std::string BuildPsiaTime(std::string_view mode, std::optional<int64_t> utc_s);
// The <NTPServerList> of `servers` (each a dotted IPv4 address or a host name; escaped all
// the same), and the servers of one as it lists them (at most kMaxNtpServers * 2, each cut
// to kMaxNtpServerLength).
std::string BuildPsiaNtpServers(const std::vector<std::string>& servers);
std::vector<std::string> ParsePsiaNtpServers(std::string_view body);

// The camera's clock less the PC's (GET kPsiaTimePath on `client`, which carries the
// camera's credentials: a camera that tells its time to anyone is sent none), within the
// query limits; nullopt when it did not tell a time that can be read. `mode` gets its
// timeMode when given.
std::optional<int64_t> ReadPsiaClock(CHttpClient& client, const std::string& base_url, int connect_limit_ms,
                                     int receive_limit_ms, std::string* mode = nullptr);

// A command's answer: performed, and a <statusCode> of 1.
bool PsiaStatusOk(bool performed, std::string_view body);

// The users of a UserList document, in its order. False (and `users` empty) when the body is
// no UserList, holds more than kMaxPsiaUsers users, or a user without an id or a name, an id
// that could not go into a path, or a name with a malformed entity: a camera's answer is
// never trusted to be well formed.
bool ParsePsiaUserList(std::string_view body, std::vector<PsiaUser>& users);
// The User document that gives the account `id` / `user_name` the password `password`, every
// value XML-escaped (a control character other than tab, CR and LF cannot be carried by XML
// 1.0: such a password is refused by the front ends before it gets here).
std::string BuildPsiaUser(std::string_view id, std::string_view user_name, std::string_view password);

}  // namespace orv
