#include "net/auth/AuthNegotiator.h"

#include <utility>

namespace orv {

AuthNegotiator::AuthNegotiator(AuthPolicy policy, DeviceCredentials credentials, AuthCache& memory)
    : policy_(policy), credentials_(std::move(credentials)), memory_(memory) {}

bool AuthNegotiator::NextDigest(const std::string& camera, AuthChallenge& challenge, uint32_t& nc) {
  if (memory_.NextDigest(camera, challenge, nc)) return true;
  if (!own_challenge_) return false;
  challenge = *own_challenge_;
  nc = ++own_nc_;
  return true;
}

std::string AuthNegotiator::DigestAnswer(const AuthChallenge& challenge, uint32_t nc, std::string_view method,
                                         std::string_view uri) const {
  const std::string cnonce = MakeClientNonce();
  if (cnonce.empty()) return {};
  return DigestAuthorization(challenge,
                             DigestRequest{credentials_.user, credentials_.password, method, uri, nc, cnonce});
}

AuthNegotiator::Outcome AuthNegotiator::Run(const AuthPeer& peer, std::string_view method, std::string_view uri,
                                            const Sender& send) {
  own_challenge_.reset();
  own_nc_ = 0;
  const std::string& camera = peer.camera;
  // Basic is readable by anyone on the way: over HTTPS, or with the user's word. Asked for by
  // a 401, it goes where that 401 came over HTTPS with the camera's own key.
  const bool basic_allowed = peer.secure || credentials_.plain_basic;
  enum class Sent { kNothing, kBasic, kDigest };
  Sent sent = Sent::kNothing;
  std::string authorization;
  AuthChallenge challenge;  // the one answered by the request in flight
  uint32_t nc = 0;
  bool fresh_nonce = false;  // that challenge came from a 401 of this negotiation
  bool renewed = false;      // a refused Digest answer was already renewed once

  if (NextDigest(camera, challenge, nc)) {
    // A camera that asked for Digest before gets it at once; when the answer cannot be made
    // the request goes bare, and its 401 decides.
    authorization = DigestAnswer(challenge, nc, method, uri);
    if (!authorization.empty()) sent = Sent::kDigest;
  } else if (basic_allowed &&
             (memory_.Known(camera) == AuthScheme::kBasic || (peer.secure && memory_.TakesBasicOverHttps(peer.mac)))) {
    authorization = BasicAuthorization(credentials_.user, credentials_.password);
    sent = Sent::kBasic;
  }

  for (int request = 0; request < kMaxRequests; ++request) {
    Reply reply;
    if (!send(authorization, reply)) return Outcome::kFailed;
    if (reply.status != 401) {
      if (sent == Sent::kBasic) {
        memory_.RememberBasic(camera);
        memory_.RememberByMac(peer.mac,
                              reply.secure ? AuthCache::MacScheme::kBasicOverHttps : AuthCache::MacScheme::kBasic);
      } else if (sent == Sent::kDigest) {
        memory_.RememberByMac(peer.mac, AuthCache::MacScheme::kDigest);
      }
      return Outcome::kAnswered;
    }
    bool basic_offered = false;
    const std::optional<AuthChallenge> offered = StrongestDigestChallenge(reply.header, &basic_offered);
    if (!offered) {
      // Only Basic offered: taken by a camera that got nothing yet, and only once;
      // after Basic or Digest it means the password is wrong.
      if (sent != Sent::kNothing || !basic_offered) return Outcome::kRefused;
      if (!reply.secure && !credentials_.plain_basic) return Outcome::kBasicRefused;
      authorization = BasicAuthorization(credentials_.user, credentials_.password);
      sent = Sent::kBasic;
      continue;
    }
    if (sent == Sent::kDigest) {
      // A Digest answer was refused: once more with a new nonce when the old one had
      // expired (stale, or a nonce remembered from an earlier exchange); otherwise the
      // password is wrong.
      if (renewed) return Outcome::kRefused;
      if (!offered->stale && fresh_nonce) return Outcome::kRefused;
      if (!offered->stale && offered->nonce == challenge.nonce && !policy_.retry_same_remembered_nonce)
        return Outcome::kRefused;
      renewed = true;
    }
    memory_.RememberDigest(camera, *offered);
    if (!own_challenge_ || own_challenge_->nonce != offered->nonce) own_nc_ = 0;
    own_challenge_ = *offered;
    fresh_nonce = true;
    NextDigest(camera, challenge, nc);
    authorization = DigestAnswer(challenge, nc, method, uri);
    if (authorization.empty()) return Outcome::kRefused;
    sent = Sent::kDigest;
  }
  return Outcome::kRefused;
}

}  // namespace orv
