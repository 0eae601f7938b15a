#pragma once
// The one negotiation of HTTP authentication with a camera, for every protocol that talks
// to it over HTTP (the vendor CGIs and PSIA through CHttpClient::Perform, the ONVIF device
// service through its SOAP POSTs). It picks what the next request carries (nothing, Basic,
// or the answer to the strongest Digest challenge: MD5, MD5-sess, SHA-256, SHA-256-sess,
// with qop=auth or without), answers a 401 once, renews a stale or expired nonce once, and
// keeps AuthCache up to date so that a camera that wants Digest gets it directly next time
// and never Basic again. The mechanisms themselves (parsing challenges, computing answers)
// are the pure functions of HttpAuth.h; this class only decides which to use and when.
//
// Challenge first: a request carries no Authorization until the camera has asked for it
// (a 401 with WWW-Authenticate), and then the strongest scheme it offers. Basic, which
// hands the password over as readable text, goes only over HTTPS, or over plain HTTP with
// the user's word for that camera (DeviceCredentials::plain_basic); otherwise the exchange
// ends as kBasicRefused with nothing sent. A camera known to take Basic over HTTPS (by its
// MAC, remembered between runs in AuthCache) gets it on the first request.
//
// What differs between the protocols is an AuthPolicy, not a second negotiation: the vendor
// CGIs learn the scheme with a GET before a body, the ONVIF device service answers a
// remembered nonce once more.
//
// The negotiator does no I/O: it calls the sender it is given once per request (at most
// kMaxRequests times), on the calling thread, and returns when the exchange is settled.
//
// Threads: an AuthNegotiator is made, run and dropped on one thread (a device job's worker)
// and holds no lock; several may run at once on different threads. The only shared state
// is the AuthCache it is given (its session's), which guards itself.
// The credentials are copied in and never logged.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/DeviceCredentials.h"
#include "net/auth/HttpAuth.h"

namespace orv {

// How one protocol meets HTTP authentication.
struct AuthPolicy {
  // A request with a body is preceded by a GET of the same path (unless the camera is known
  // to take Basic) that learns the scheme, a fresh nonce and whether the password is right,
  // so the body goes out once. Carried out by CHttpClient, which sends the requests.
  bool learn_before_body = true;
  // A remembered nonce that is refused with the very same nonce offered again, not marked
  // stale: taken as a wrong password (false), or answered once more (true).
  bool retry_same_remembered_nonce = false;

  // The vendor CGIs and PSIA: a body announced by a GET.
  static AuthPolicy VendorHttp() { return AuthPolicy{true, false}; }
  // The ONVIF device service: the SOAP body authenticates itself; HTTP authentication only
  // when the device asks for it, and the POST is never preceded by a GET.
  static AuthPolicy OnvifTransport() { return AuthPolicy{false, true}; }
};

// The camera one negotiation talks to.
struct AuthPeer {
  std::string camera;   // "host:port", the key of the session's memory
  std::string mac;      // the MAC it is known by (FormatMac's form); empty: not known
  bool secure = false;  // the requests go over HTTPS only (an exchange whose key is refused
                        // sends nothing): Basic may go on the first request
};

class AuthNegotiator {
 public:
  // Requests of one negotiation at most: the first, the answer to its challenge, and one
  // renewed nonce.
  static constexpr int kMaxRequests = 3;

  enum class Outcome {
    kAnswered,      // the last response is not a 401 (whatever else its status)
    kRefused,       // a 401 stands: the camera refuses these credentials
    kFailed,        // no whole response came back
    kBasicRefused,  // the camera offers only Basic over plain HTTP, which the user did not
                    // allow for it: no password was sent
  };

  // What the sender reports of the response it read.
  struct Reply {
    long long status = 0;     // the status code
    std::string_view header;  // the header block (read for its challenges on a 401)
    bool secure = false;      // it came over HTTPS whose key was accepted for this camera
  };
  // Sends the request once with `authorization` as the value of its Authorization field
  // (empty: no such field) and reads the response into `reply` (whose header must stay
  // valid until the next call); false when no whole response came back.
  using Sender = std::function<bool(const std::string& authorization, Reply& reply)>;

  AuthNegotiator(AuthPolicy policy, DeviceCredentials credentials, AuthCache& memory);

  // Negotiates one request `method` `uri` (the request target exactly as sent; Digest signs
  // it) to `peer`.
  Outcome Run(const AuthPeer& peer, std::string_view method, std::string_view uri, const Sender& send);
  // The same to a camera over plain HTTP whose MAC is not known.
  Outcome Run(const std::string& camera, std::string_view method, std::string_view uri, const Sender& send) {
    return Run(AuthPeer{camera, {}, false}, method, uri, send);
  }

 private:
  // The next Digest answer to `camera`: from the memory, or from this negotiation's own
  // challenge when the memory is full. False when there is no challenge to answer.
  bool NextDigest(const std::string& camera, AuthChallenge& challenge, uint32_t& nc);
  std::string DigestAnswer(const AuthChallenge& challenge, uint32_t nc, std::string_view method,
                           std::string_view uri) const;

  AuthPolicy policy_;
  DeviceCredentials credentials_;
  AuthCache& memory_;
  // The challenge of this negotiation, kept for a memory that had no room for the camera.
  std::optional<AuthChallenge> own_challenge_;
  uint32_t own_nc_ = 0;
};

}  // namespace orv
