#pragma once
// The resources of a simulated camera's web server: what a request does to the camera and
// what it answers. No sockets here; the simulator's loop carries the bytes.

#include <string>

#include "SimCamera.h"

namespace camsim {

struct HttpAnswer {
  int status = 200;
  std::string content_type = "text/plain";
  std::string body;
  bool settings_changed = false;  // address, mask, gateway or flags changed
  bool restarts = false;          // the camera reboots once the answer is out
  std::string password_change;    // a new password was asked for: ApplyPasswordChange's word
  std::string password_user;      // and for which account
  // How this answer leaves, whatever the web server's mode: a body that never ends, or the
  // body one byte every trickle_ms (the head at once). The still picture's hostile modes.
  bool endless = false;
  int trickle_ms = 0;
};

// What an accepted firmware image does to the camera: the next version (unless it keeps
// its old one).
void ApplyFirmwareUpload(SimCamera& camera);
// A factory reset: the settings of `original`, at its default address if it has one.
// True when the address settings changed.
bool ApplyFactoryReset(SimCamera& camera, const SimCamera& original);

// A request for a new password of the account `user` (the camera's own one): as the camera's
// password_change says, its account takes `password` ("changed"), or not ("refused",
// "ignored"; an unknown user or an empty password is "refused" too). The word for the log.
std::string ApplyPasswordChange(SimCamera& camera, const std::string& account_user, const std::string& user,
                                const std::string& password);
// `text` with &, < and > escaped for XML element text.
std::string XmlText(const std::string& text);
// The 5 predefined XML entities decoded (the rest kept as written).
std::string XmlUnescape(const std::string& text);
// The text of the first <name>...</name> (any prefix) in `xml`, from `from` on.
std::string TagText(const std::string& xml, const std::string& name, size_t from = 0);

// `original` is the camera as configured at start (a factory reset returns to it).
HttpAnswer AnswerRequest(SimCamera& camera, const SimCamera& original, const std::string& method,
                         const std::string& target);
// The clock's resources, /PSIA/System/time and /PSIA/System/time/ntpServers: GET (the time
// to anyone, the servers behind authentication as every PUT), PUT of a <Time> or an
// <NTPServerList> document. The camera keeps its clock in the zone KST-9 and tells its
// localTime in it, without a designator.
HttpAnswer AnswerPsiaTime(SimCamera& camera, const std::string& method, const std::string& path,
                          const std::string& body);
HttpAnswer Unauthorized();
std::string ReasonPhrase(int status);

// Standard Base64 decoding; false on a malformed text.
bool DecodeBase64(const std::string& text, std::string& out);

}  // namespace camsim
