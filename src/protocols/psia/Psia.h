#pragma once
// The cameras' PSIA interface (/PSIA/System/...): the device-information query (firmware
// version and date), the reboot and firmware-upload resources, and the rule of their
// answers (a status document whose <statusCode> is 1).
//
// Threads: any; every call works on the caller's client and record.

#include <cstddef>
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

// One exchange on `client`: writes the camera's firmware version and date into `camera`
// ("Not Available" when it did not answer, with the reason in `firmware_reason`;
// kUnauthorizedText when it refused us).
void QueryPsiaDeviceInfo(CHttpClient& client, CameraRecord& camera);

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
