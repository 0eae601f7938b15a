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
};

// What an accepted firmware image does to the camera: the next version (unless it keeps
// its old one).
void ApplyFirmwareUpload(SimCamera& camera);
// A factory reset: the settings of `original`, at its default address if it has one.
// True when the address settings changed.
bool ApplyFactoryReset(SimCamera& camera, const SimCamera& original);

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
