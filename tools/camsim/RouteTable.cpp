#include "RouteTable.h"

#include "LogText.h"
#include "Onvif.h"
#include "Picture.h"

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
  if (!answer.password_change.empty())
    r.log("password-change camera=" + r.local + " protocol=onvif user=" + Escape(answer.password_user) +
          " result=" + answer.password_change);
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

std::string AccountUser(const RouteRequest& r) { return r.account.substr(0, r.account.find(':')); }

HttpAnswer PsiaXml(int status, const std::string& body) {
  HttpAnswer a;
  a.status = status;
  a.content_type = "application/xml";
  a.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + body;
  return a;
}

HttpAnswer PsiaStatus(int status, int code, const char* text) {
  return PsiaXml(status, "<ResponseStatus version=\"1.0\" xmlns=\"urn:psialliance-org\">\r\n<statusCode>" +
                             std::to_string(code) + "</statusCode>\r\n<statusString>" + text +
                             "</statusString>\r\n</ResponseStatus>\r\n");
}

std::string PsiaUser(const RouteRequest& r) {
  return "<User version=\"1.0\" xmlns=\"urn:psialliance-org\">\r\n<id>1</id>\r\n<userName>" + XmlText(AccountUser(r)) +
         "</userName>\r\n<priority>high</priority>\r\n</User>\r\n";
}

// The camera's one account (id 1), never with its password.
HttpAnswer PsiaUsers(const RouteRequest& r) {
  if (!r.authenticated) return Unauthorized();
  return PsiaXml(200, "<UserList version=\"1.0\" xmlns=\"urn:psialliance-org\">\r\n" + PsiaUser(r) + "</UserList>\r\n");
}

HttpAnswer PsiaUserResource(const RouteRequest& r) {
  if (!r.authenticated) return Unauthorized();
  const std::string id = r.target.substr(std::string("/PSIA/Security/AAA/users/").size());
  if (id != "1") return PsiaStatus(404, 4, "Invalid Operation");
  if (r.method == "GET") return PsiaXml(200, PsiaUser(r));
  if (r.method != "PUT") return PsiaStatus(405, 4, "Invalid Operation");
  const std::string user = XmlUnescape(TagText(r.body, "userName"));
  const std::string result =
      ApplyPasswordChange(r.camera, AccountUser(r), user, XmlUnescape(TagText(r.body, "password")));
  r.log("password-change camera=" + r.local + " protocol=psia user=" + Escape(user) + " result=" + result);
  if (result == "refused") return PsiaStatus(400, 6, "Invalid XML Content");
  return PsiaStatus(200, 1, "OK");
}

// The time is told to anyone; its servers and every change need the camera's account.
HttpAnswer PsiaTime(const RouteRequest& r) {
  const size_t q = r.target.find('?');
  const std::string path = r.target.substr(0, q);
  if (!r.authenticated && !(r.method == "GET" && path == "/PSIA/System/time")) return Unauthorized();
  return AnswerPsiaTime(r.camera, r.method, path, r.body);
}

// The still picture, behind the camera's authentication as its other resources.
HttpAnswer Picture(const RouteRequest& r) {
  if (!r.authenticated) return Unauthorized();
  return PictureAnswer(r.camera);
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
  table.Add("POST", kOnvifMediaPath, RouteTable::Match::kExact, SpeaksOnvif, OnvifDevice);
  table.Add("GET", kOnvifSnapshotPath, RouteTable::Match::kExact, SpeaksOnvif, Picture);
  table.Add("GET", kPsiaPicturePath, RouteTable::Match::kExact, AnyCamera, Picture);
  table.Add("GET", "/PSIA/Security/AAA/users", RouteTable::Match::kExact, AnyCamera, PsiaUsers);
  table.Add("", "/PSIA/Security/AAA/users/", RouteTable::Match::kPrefix, AnyCamera, PsiaUserResource);
  table.Add("", "/PSIA/System/time", RouteTable::Match::kPrefix, AnyCamera, PsiaTime);
  // Everything else is the vendor's: its resources tell their own paths apart.
  table.Add("", "", RouteTable::Match::kPrefix, AnyCamera, VendorResource);
  return table;
}

}  // namespace camsim
