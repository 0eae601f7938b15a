#include "RouteTable.h"

#include "LogText.h"
#include "Onvif.h"

namespace camsim {
namespace {

bool SpeaksOnvif(const SimCamera& camera) { return camera.onvif != OnvifMode::kOff; }
bool AnyCamera(const SimCamera&) { return true; }

HttpAnswer OnvifDevice(const RouteRequest& r) {
  // The time is told to anyone, as ONVIF devices do: a client needs it to make a token.
  const bool clock_question = r.body.find("GetSystemDateAndTime") != std::string::npos;
  if (r.camera.onvif_http_auth && !r.authenticated && !clock_question) return Unauthorized();
  std::string onvif_auth;
  const size_t colon = r.account.find(':');
  HttpAnswer answer = AnswerOnvifDevice(r.camera, r.original, r.body, r.account.substr(0, colon),
                                        r.account.substr(colon + 1), onvif_auth);
  // The request's first element in the body, e.g. "tds:SystemReboot".
  const size_t body_at = r.body.find("Body>");
  const size_t start = body_at == std::string::npos ? std::string::npos : r.body.find('<', body_at);
  const std::string action =
      start == std::string::npos ? "" : r.body.substr(start + 1, r.body.find_first_of(" />", start) - start - 1);
  r.log("onvif camera=" + r.local + " auth=" + onvif_auth + " action=" + Escape(action) +
        " status=" + std::to_string(answer.status));
  return answer;
}

HttpAnswer OnvifFirmware(const RouteRequest& r) {
  if (r.camera.onvif_http_auth && !r.authenticated) return Unauthorized();
  HttpAnswer answer;
  answer.body = "OK\r\n";  // the image was received whole (its size and hash are in the log line)
  ApplyFirmwareUpload(r.camera);
  answer.restarts = true;
  return answer;
}

// The time is told to anyone; its servers and every change need the camera's account.
HttpAnswer PsiaTime(const RouteRequest& r) {
  const size_t q = r.target.find('?');
  const std::string path = r.target.substr(0, q);
  if (!r.authenticated && !(r.method == "GET" && path == "/PSIA/System/time")) return Unauthorized();
  return AnswerPsiaTime(r.camera, r.method, path, r.body);
}

HttpAnswer VendorResource(const RouteRequest& r) {
  if (!r.authenticated) return Unauthorized();
  return AnswerRequest(r.camera, r.original, r.method, r.target);
}

}  // namespace

void RouteTable::Add(std::string method, std::string path, Match match, Applies applies, Handler handler) {
  routes_.push_back(Route{std::move(method), std::move(path), match, std::move(applies), std::move(handler)});
}

HttpAnswer RouteTable::Answer(const RouteRequest& request) const {
  for (const Route& route : routes_) {
    if (!route.method.empty() && route.method != request.method) continue;
    if (route.match == Match::kExact ? request.target != route.path : request.target.rfind(route.path, 0) != 0)
      continue;
    if (!route.applies(request.camera)) continue;
    return route.handler(request);
  }
  HttpAnswer none;
  none.status = 404;
  none.body = ReasonPhrase(404) + "\r\n";
  return none;
}

RouteTable CameraRoutes() {
  RouteTable table;
  table.Add("POST", kOnvifDevicePath, RouteTable::Match::kExact, SpeaksOnvif, OnvifDevice);
  table.Add("POST", kOnvifFirmwarePath, RouteTable::Match::kExact, SpeaksOnvif, OnvifFirmware);
  table.Add("", "/PSIA/System/time", RouteTable::Match::kPrefix, AnyCamera, PsiaTime);
  // Everything else is the vendor's: its resources tell their own paths apart.
  table.Add("", "", RouteTable::Match::kPrefix, AnyCamera, VendorResource);
  return table;
}

}  // namespace camsim
