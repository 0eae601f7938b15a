#pragma once
// The web server's routes: method and path to a handler, first match wins. A route may
// apply only to some cameras (the ONVIF services exist only where the camera speaks ONVIF).
// Handlers answer; they do not touch sockets, and the fault filter wraps what they answer.

#include <functional>
#include <string>
#include <vector>

#include "HttpResources.h"
#include "SimCamera.h"

namespace camsim {

// What a handler gets of one request.
struct RouteRequest {
  SimCamera& camera;
  const SimCamera& original;  // as configured at start
  const std::string& method;
  const std::string& target;
  const std::string& body;     // the kept start of the body
  bool authenticated;          // the HTTP credentials were right
  const std::string& account;  // "user:password" the camera accepts
  const std::string& local;    // the address:port the client reached
  const std::function<void(const std::string&)>& log;
};

class RouteTable {
 public:
  using Handler = std::function<HttpAnswer(const RouteRequest&)>;
  using Applies = std::function<bool(const SimCamera&)>;
  enum class Match { kExact, kPrefix };

  // An empty `method` matches any method; an empty prefix any target.
  void Add(std::string method, std::string path, Match match, Applies applies, Handler handler);
  // The answer of the first route that takes the request. Every table ends in a route that
  // takes anything, so there is always one.
  HttpAnswer Answer(const RouteRequest& request) const;

 private:
  struct Route {
    std::string method;
    std::string path;
    Match match;
    Applies applies;
    Handler handler;
  };
  std::vector<Route> routes_;
};

// The routes of every simulated camera: the ONVIF device service and firmware upload (their
// own authentication), then the vendor resources behind HTTP authentication.
RouteTable CameraRoutes();

}  // namespace camsim
