#pragma once
// Debian's Apache httpd as the web server of cameras, for the tests against a server we did
// not write: one apache2 (its own config, ServerRoot, pid file and logs in a temporary folder
// of its own; never the machine's service) inside a camera namespace of a NetLab, with one
// virtual host per camera address. Each serves the camera resources through the scripts of
// tests/lab/www (copied, so that the server's unprivileged user can read them), asks for
// mod_auth_digest (MD5, qop=auth) or mod_auth_basic, over plain HTTP or behind mod_ssl with a
// self-signed certificate made by openssl, and tells its own MAC and serial to the scripts.
// Every request goes into an access log with its Authorization header as it came, the TLS
// protocol it came over, and the bytes received with it (mod_logio), which Requests() reads.
//
// Restart() stops the server and starts it again, with a new certificate key when asked:
// the cameras' keys change as when a camera's certificate is replaced.
//
// One thread: used by the thread that made it (the lab's); the server is a child of that
// thread (see SpawnChild) and is stopped, with its workers, by Stop() or the destructor.

#include <sys/types.h>

#include <string>
#include <vector>

#include "NetLab.h"

namespace orv::lab {

// Where Debian's apache2-bin puts the server.
inline constexpr const char* kApache2 = "/usr/sbin/apache2";

struct ApacheCamera {
  std::string name;     // for messages
  std::string address;  // in the network's subnet
  int port = 80;
  bool tls = false;     // mod_ssl on this port
  bool digest = false;  // AuthType Digest (MD5); otherwise Basic
  std::string mac;      // what the camera's CGI says
  std::string serial;
};

// One request of the access log.
struct ApacheRequest {
  std::string camera;         // "ADDRESS:PORT" it arrived at
  bool tls = false;           // it came over TLS
  std::string method;         // "GET", "PUT"
  std::string target;         // path and query
  int status = 0;             // of the answer
  long long received = 0;     // bytes received with it: line, headers and body
  std::string authorization;  // the header as sent; empty without one
};

class ApacheCameras {
 public:
  ApacheCameras() = default;
  ~ApacheCameras();
  ApacheCameras(const ApacheCameras&) = delete;
  ApacheCameras& operator=(const ApacheCameras&) = delete;

  static bool Installed();

  // Writes the config, the account files (`user`, `password`, realm "camera") and a
  // certificate, and starts the server in `net`'s namespace; returns once it serves (its
  // "resuming normal operations" line). False with `error` set.
  bool Start(NetLab::Network& net, const std::vector<ApacheCamera>& cameras, const std::string& user,
             const std::string& password, std::string* error);
  // Stops the server and starts it again; with `new_key` a new key and certificate first.
  bool Restart(bool new_key, std::string* error);
  void Stop();

  // Every request the cameras received so far, in order.
  std::vector<ApacheRequest> Requests() const;
  // The server's folder (config, logs, certificate), for messages.
  const std::string& Folder() const { return dir_; }

 private:
  bool MakeCertificate(std::string* error);
  bool Launch(std::string* error);

  NetLab::Network* net_ = nullptr;
  std::string dir_;
  int generation_ = 0;  // of the certificate
  int launches_ = 0;
  pid_t pid_ = -1;
};

}  // namespace orv::lab
