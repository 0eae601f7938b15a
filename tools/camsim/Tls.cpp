// The cameras' HTTPS: a TLS context per camera (its certificate and key), the handshake of
// each connection and the bytes through its session, all non-blocking on the one loop.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "Simulator.h"
#include "SimulatorSockets.h"

namespace camsim {
namespace {

std::string OpenSslError() {
  const char* reason = ERR_reason_error_string(ERR_peek_last_error());
  ERR_clear_error();
  return reason ? reason : "unknown error";
}

// The camera's key: Ed25519 from a seed that the MAC and https_key_seed make, so that the
// same camera shows the same key at every start and another seed another key.
EVP_PKEY* SeededKey(const SimCamera& camera) {
  const std::string seed = "orvandel-camsim " + MacText(camera.mac) + " " + std::to_string(camera.https_key_seed);
  unsigned char secret[32];
  unsigned int length = 0;
  if (EVP_Digest(seed.data(), seed.size(), secret, &length, EVP_sha256(), nullptr) != 1) return nullptr;
  return EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, secret, sizeof secret);
}

// A self-signed certificate for `key` naming the camera's address (CN and subjectAltName).
X509* SelfSigned(EVP_PKEY* key, const SimCamera& camera) {
  X509* x = X509_new();
  if (!x) return nullptr;
  const std::string address = AddressText(camera.address);
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(camera.https_key_seed) + 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -86400);
  X509_gmtime_adj(X509_getm_notAfter(x), 10L * 365 * 86400);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(address.c_str()), -1, -1,
                             0);
  X509_set_issuer_name(x, name);
  const std::string san = "IP:" + address;
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, san.c_str());
  if (ext) {
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  if (X509_sign(x, key, nullptr) <= 0) {
    X509_free(x);
    return nullptr;
  }
  return x;
}

std::string KeyFingerprint(X509* certificate) {
  unsigned char* der = nullptr;
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
  if (length <= 0) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_length = 0;
  EVP_Digest(der, static_cast<size_t>(length), digest, &digest_length, EVP_sha256(), nullptr);
  OPENSSL_free(der);
  unsigned char text[2 * EVP_MAX_MD_SIZE];
  std::string encoded(reinterpret_cast<char*>(text),
                      static_cast<size_t>(EVP_EncodeBlock(text, digest, static_cast<int>(digest_length))));
  while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
  return "SHA256:" + encoded;
}

}  // namespace

bool Simulator::OpenTls(std::string& error) {
  tls_contexts_.assign(options_.cameras.size(), nullptr);
  for (size_t i = 0; i < options_.cameras.size(); ++i) {
    const SimCamera& camera = options_.cameras[i];
    if (camera.https_port == 0) continue;
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
      error = "TLS: " + OpenSslError();
      return false;
    }
    tls_contexts_[i] = ctx;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    const std::string where = AddressText(camera.address) + ":" + std::to_string(camera.https_port);
    if (!camera.https_cert_file.empty() || !camera.https_key_file.empty()) {
      if (SSL_CTX_use_certificate_chain_file(ctx, camera.https_cert_file.c_str()) != 1 ||
          SSL_CTX_use_PrivateKey_file(ctx, camera.https_key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
          SSL_CTX_check_private_key(ctx) != 1) {
        error = "TLS certificate or key of " + where + ": " + OpenSslError();
        return false;
      }
    } else {
      EVP_PKEY* key = SeededKey(camera);
      X509* certificate = key ? SelfSigned(key, camera) : nullptr;
      const bool used =
          certificate && SSL_CTX_use_certificate(ctx, certificate) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
      X509_free(certificate);
      EVP_PKEY_free(key);
      if (!used) {
        error = "TLS key of " + where + ": " + OpenSslError();
        return false;
      }
    }
    Log("tls camera=" + where + " key=" + KeyFingerprint(SSL_CTX_get0_certificate(ctx)));
  }
  return true;
}

bool Simulator::ContinueHandshake(Connection& c) {
  ERR_clear_error();
  const int rc = SSL_do_handshake(c.ssl);
  if (rc == 1) {
    c.handshake_done = true;
    Log("tls-handshake camera=" + c.local + " from=" + c.peer);
    loop_.Modify(c.fd, EPOLLIN | EPOLLRDHUP, ConnectionTag(c.id));
    return true;
  }
  const int why = SSL_get_error(c.ssl, rc);
  if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) {
    const uint32_t events = EPOLLIN | EPOLLRDHUP | (why == SSL_ERROR_WANT_WRITE ? EPOLLOUT : 0u);
    loop_.Modify(c.fd, events, ConnectionTag(c.id));
    return false;
  }
  Log("tls-fail camera=" + c.local + " from=" + c.peer + " reason=" + OpenSslError());
  CloseConnection(c.id);
  return false;
}

ssize_t Simulator::ReceiveBytes(Connection& c, char* buffer, size_t size) {
  if (!c.ssl) return ::recv(c.fd, buffer, size, 0);
  size_t got = 0;
  ERR_clear_error();
  const int rc = SSL_read_ex(c.ssl, buffer, size, &got);
  if (rc == 1) return static_cast<ssize_t>(got);
  const int why = SSL_get_error(c.ssl, rc);
  if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) {
    errno = EAGAIN;
    return -1;
  }
  ERR_clear_error();
  return 0;  // closed, or broken: either way the client is gone
}

ssize_t Simulator::SendBytes(Connection& c, const char* data, size_t size) {
  if (!c.ssl) return ::send(c.fd, data, size, MSG_NOSIGNAL);
  size_t put = 0;
  ERR_clear_error();
  const int rc = SSL_write_ex(c.ssl, data, size, &put);
  if (rc == 1) return static_cast<ssize_t>(put);
  const int why = SSL_get_error(c.ssl, rc);
  if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) {
    errno = EAGAIN;
    return -1;
  }
  ERR_clear_error();
  errno = EPIPE;
  return -1;
}

}  // namespace camsim
