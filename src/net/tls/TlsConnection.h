#pragma once
// TLS over one connected, non-blocking TCP socket (OpenSSL's libssl), as the HTTP client
// speaks it to cameras: TLS 1.2 or newer, no SNI (cameras are reached by their address,
// never by a name), and no verification that would end the handshake: the handshake always
// completes when the peer speaks TLS, and the caller decides afterwards, before a request
// byte goes out, whether the key is one to talk to (ChainTrusted, KeyFingerprint; see
// KnownCameras for the pins).
//
// Nothing here waits: every call does what the socket allows at once and says what it
// needs next (kWantRead, kWantWrite), so the caller's own waits (its deadline, its cancel)
// bound the handshake as they bound everything else. Bytes OpenSSL has already decrypted
// are not visible to poll(): Buffered() says whether a read can go on without waiting.
//
// Threads: one object per connection, used by one thread at a time (the HTTP client's
// job); no lock. The shared client context (the system's trust store, the protocol floor)
// is made once per process, on first use, and only read afterwards, as OpenSSL allows
// from any thread.

#include <cstddef>
#include <string>
#include <string_view>

struct ssl_st;

namespace orv {

class TlsConnection {
 public:
  enum class Step {
    kDone,       // the call did its work (or some of it: see `done`)
    kWantRead,   // call again once the socket is readable
    kWantWrite,  // call again once the socket is writable
    kClosed,     // the peer ended the TLS session (or the connection)
    kError,      // a protocol or socket error: see ErrorText
  };

  // Takes no ownership of `fd`, which must stay open while this lives. `ip` is the dotted
  // address the certificate must name to be trusted by its chain alone.
  TlsConnection(int fd, std::string_view ip);
  ~TlsConnection();
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  // False when OpenSSL could not even set up the session (out of memory).
  bool Ready() const { return ssl_ != nullptr; }

  Step Handshake();
  // Up to `max` bytes into `buffer`; `got` says how many (on kDone, at least one).
  Step Read(void* buffer, size_t max, size_t& got);
  // Some of `data`; `put` says how many bytes were taken (on kDone, at least one). After
  // kWantRead/kWantWrite the same bytes must be offered again.
  Step Write(const void* data, size_t length, size_t& put);
  // Decrypted bytes waiting inside OpenSSL (or a record already read off the socket).
  bool Buffered() const;
  // Sends close_notify when the socket takes it at once; never waits for the peer's.
  void Shutdown();

  // After the handshake: the certificate chains to the system's trust store and names the
  // address given at construction.
  bool ChainTrusted() const;
  // "SHA256:" and the unpadded base64 of the SHA-256 of the certificate's DER
  // SubjectPublicKeyInfo (ssh's form); empty when the peer sent no certificate.
  std::string KeyFingerprint() const;
  // OpenSSL's reason for the last kError, in a few words ("wrong version number").
  const std::string& ErrorText() const { return error_text_; }

 private:
  Step Result(int rc, const char* what);

  ssl_st* ssl_ = nullptr;
  std::string error_text_;
};

}  // namespace orv
