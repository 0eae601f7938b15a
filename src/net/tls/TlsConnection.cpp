#include "net/tls/TlsConnection.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orv {
namespace {

// The one client context of the process: made on first use (C++ makes the static once,
// whichever thread comes first), never changed afterwards.
SSL_CTX* ClientContext() {
  static SSL_CTX* const context = [] {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) return ctx;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // The chain is verified (its result read after the handshake) but never ends the
    // handshake: a camera's own certificate is judged by its pinned key instead.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_default_verify_paths(ctx);
    // Cameras often close without close_notify; the HTTP framing says whether a body is whole.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    return ctx;
  }();
  return context;
}

}  // namespace

TlsConnection::TlsConnection(int fd, std::string_view ip) {
  SSL_CTX* ctx = ClientContext();
  if (!ctx) return;
  ssl_ = SSL_new(ctx);
  if (!ssl_) return;
  // No SNI: the camera is known by its address alone, and an IP address is no host name.
  const std::string address(ip);
  if (SSL_set_fd(ssl_, fd) != 1 || X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), address.c_str()) != 1) {
    SSL_free(ssl_);
    ssl_ = nullptr;
    return;
  }
  SSL_set_connect_state(ssl_);
}

TlsConnection::~TlsConnection() {
  if (ssl_) SSL_free(ssl_);
}

TlsConnection::Step TlsConnection::Result(int rc, const char* what) {
  switch (SSL_get_error(ssl_, rc)) {
    case SSL_ERROR_WANT_READ:
      return Step::kWantRead;
    case SSL_ERROR_WANT_WRITE:
      return Step::kWantWrite;
    case SSL_ERROR_ZERO_RETURN:
      return Step::kClosed;
    case SSL_ERROR_SYSCALL: {
      const int error = errno;
      if (ERR_peek_error() == 0 && error == 0) return Step::kClosed;
      error_text_ = std::string(what) + ": " + (error != 0 ? std::strerror(error) : "connection closed");
      return Step::kError;
    }
    default: {
      const char* reason = ERR_reason_error_string(ERR_peek_last_error());
      error_text_ = std::string(what) + ": " + (reason ? reason : "protocol error");
      return Step::kError;
    }
  }
}

TlsConnection::Step TlsConnection::Handshake() {
  if (!ssl_) return Step::kError;
  ERR_clear_error();
  errno = 0;
  const int rc = SSL_do_handshake(ssl_);
  return rc == 1 ? Step::kDone : Result(rc, "TLS handshake");
}

TlsConnection::Step TlsConnection::Read(void* buffer, size_t max, size_t& got) {
  got = 0;
  if (!ssl_) return Step::kError;
  ERR_clear_error();
  errno = 0;
  const int rc = SSL_read_ex(ssl_, buffer, max, &got);
  return rc == 1 ? Step::kDone : Result(rc, "TLS read");
}

TlsConnection::Step TlsConnection::Write(const void* data, size_t length, size_t& put) {
  put = 0;
  if (!ssl_) return Step::kError;
  ERR_clear_error();
  errno = 0;
  const int rc = SSL_write_ex(ssl_, data, length, &put);
  return rc == 1 ? Step::kDone : Result(rc, "TLS write");
}

bool TlsConnection::Buffered() const { return ssl_ && (SSL_pending(ssl_) > 0 || SSL_has_pending(ssl_) == 1); }

void TlsConnection::Shutdown() {
  if (!ssl_) return;
  ERR_clear_error();
  // One call on the non-blocking socket: close_notify goes if it fits, nothing is awaited.
  SSL_shutdown(ssl_);
  ERR_clear_error();
}

bool TlsConnection::ChainTrusted() const {
  if (!ssl_) return false;
  X509* certificate = SSL_get0_peer_certificate(ssl_);
  if (!certificate || SSL_get_verify_result(ssl_) != X509_V_OK) return false;
  // The verification above already asked for the address; asked again so that no setting
  // of the context can drop it.
  char* asked = X509_VERIFY_PARAM_get1_ip_asc(SSL_get0_param(ssl_));
  const bool names = asked && X509_check_ip_asc(certificate, asked, 0) == 1;
  OPENSSL_free(asked);
  return names;
}

std::string TlsConnection::KeyFingerprint() const {
  if (!ssl_) return {};
  X509* certificate = SSL_get0_peer_certificate(ssl_);
  if (!certificate) return {};
  unsigned char* der = nullptr;
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
  if (length <= 0) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_length = 0;
  const bool hashed = EVP_Digest(der, static_cast<size_t>(length), digest, &digest_length, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  if (!hashed) return {};
  unsigned char text[2 * EVP_MAX_MD_SIZE];
  const int text_length = EVP_EncodeBlock(text, digest, static_cast<int>(digest_length));
  std::string encoded(reinterpret_cast<const char*>(text), static_cast<size_t>(text_length));
  while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
  return "SHA256:" + encoded;
}

}  // namespace orv
