#pragma once
// A small HTTP/1.1 client over one TCP connection per exchange, plain or TLS (an "https"
// URL): the cameras' web servers speak nothing more. One object per device job, created,
// used (one or two exchanges, one after the other) and destroyed on that job's worker
// thread; never shared, so it holds no lock of its own (the AuthCache and KnownCameras it
// is given guard themselves).
//
// TLS (net/tls): after the TCP connection the socket turns non-blocking and the handshake
// runs under the same waits as the rest of the exchange (its deadline, the cancel flag; a
// SOAP exchange, which has no overall deadline, bounds it by its connection limit), so a
// camera that stalls or trickles its handshake cannot stretch an exchange. Before the first
// request byte the camera's key is judged (JudgeCameraKey): a certificate that chains to
// the system's trust store and names the address, or the key pinned for the camera's MAC
// (SetCameraMac; pinned on first use); a changed key fails the exchange with nothing sent
// (KeyChanged, FailureReason). Without a MAC the exchange goes on unpinned and
// LastExchangeSecure() stays false; the caller judges the key against the MAC the answer
// names (PresentedKey). Closing sends close_notify when the socket takes it at once and
// never waits for the camera's.
//
// HTTPS first (SetHttpsFirst): an "http" exchange tries port 443 over TLS first, and falls
// back to the URL's own port only when 443 does not accept a connection (refused,
// unreachable, or no connection within kHttpsFirstConnectLimitMs); once 443 has accepted,
// the exchange stays there, whatever its TLS does (a failed handshake, a changed key): it
// never falls back to plain HTTP. After a fallback the client's later exchanges go straight
// to the URL's port.
//
// Response reading: the header block must end within its first 1024 bytes. The body is
// read by its Content-Length until complete, or chunk by chunk, or, with neither, until
// the peer closes, the data ends with CR LF or the time runs out. A body cut short or
// larger than the body cap (SetBodyCap; kMaxBodyBytes unless set) fails the exchange.
//
// Requests: any method, with a body and a content type, in the form each kind of camera
// server expects (HttpDialect); their authentication is negotiated by one AuthNegotiator
// with the policy of the protocol (AuthPolicy).
//
// Time: each exchange of Perform (each connection; an authentication may take a few) has
// one deadline, the receive limit (the connection limit when there is none) counted from
// the start of the connection attempt that succeeds, and every wait of it (connection, sending, reading) ends by then,
// whatever the peer does: a camera that trickles its answer one byte at a time cannot stretch it. Repeats of a
// connection refused for lack of buffers (ConnectRepeated) do not count against it: they
// are this machine's shortage, not the camera's doing. Sending also fails when the peer
// takes no byte for the send stall limit (SetSendStallLimit), so a camera that never reads
// ends a firmware upload long before the upload's own limit.

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/DeviceCredentials.h"
#include "net/auth/AuthNegotiator.h"
#include "net/tls/KnownCameras.h"

namespace orv {

class KnownCameras;
class TlsConnection;

inline constexpr int32_t REQUEST_GET = 1;
inline constexpr int32_t REQUEST_PUT = 2;

// The form of a request on the wire, which each kind of camera server has always been sent.
enum class HttpDialect {
  // The vendor CGIs and PSIA. Head: Accept, Accept-Encoding, User-Agent, Host, Connection:
  // Keep-Alive, Authorization, Content-Type (when given), Content-Length (with a body),
  // Cache-Control. The body goes in 4 KiB pieces 1 ms apart (the cameras' firmware
  // receivers are slow to drain) and is reported to the progress function. One deadline,
  // the receive limit, runs from the connection to the response's last byte; a connection
  // refused for lack of buffers is repeated.
  kVendor,
  // The ONVIF device service. Head: Host, Content-Type, Content-Length (always),
  // Connection: close, Authorization (only when there is one); the target "/" when the
  // path is empty. The body goes in one piece; the receive limit bounds the response alone.
  kSoap,
};

// One request of any method. The body is not owned: it must outlive the call that sends it.
struct HttpRequest {
  std::string method = "GET";
  std::string content_type;       // the Content-Type field; empty: none
  const uint8_t* body = nullptr;  // null: no body
  int64_t body_length = 0;        // kVendor: 0 means no Content-Length line
  HttpDialect dialect = HttpDialect::kVendor;
};

struct UrlParts {
  std::string scheme;
  std::string authority;
  std::string host;
  int port = 0;
  std::string path;
};

class CHttpClient {
 public:
  // Window in which the end of the header block must be found.
  static constexpr size_t kHeaderWindow = 1024;
  // Largest body taken; a larger one fails the exchange (firmware answers are small, but a
  // free command may read a page or a file).
  static constexpr size_t kMaxBodyBytes = 16u * 1024 * 1024;
  // An upload body goes in pieces of kPutPiece bytes, one per kPutPieceInterval (the rate a
  // camera's firmware receiver takes), timed on a monotonic clock: piece k never starts
  // before k intervals after the first, and the body takes its whole length's intervals.
  // After a piece that went late, at most kPutPaceSlack's worth of pieces follow without a
  // wait; beyond that the schedule slips, so the rate is never made up in a burst.
  static constexpr size_t kPutPiece = 4096;
  static constexpr std::chrono::milliseconds kPutPieceInterval{1};
  static constexpr std::chrono::milliseconds kPutPaceSlack{2};
  static constexpr size_t kReadPiece = 2048;
  static constexpr int kRepeatDelayMs = 500;
  static constexpr size_t kMaxUrlLength = 1023;
  // A send that makes no progress for this long fails (ETIMEDOUT).
  static constexpr int kSendStallLimitMs = 30000;
  // Limit of the GET that learns a camera's authentication before an upload.
  static constexpr int kLearnLimitMs = 30000;
  // Longest wait for port 443 to accept when HTTPS is tried first.
  static constexpr int kHttpsFirstConnectLimitMs = 1000;

  using ConnectFunction = std::function<int(int fd, const sockaddr* address, socklen_t length)>;

  CHttpClient();
  ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // Scheme, authority, host, port and path of `url` (false when it is longer than 1023
  // characters). Without "scheme:/" the scheme is "http"; the default port is 443 for
  // "https" and 80 otherwise; a port text that is no number gives 0.
  static bool SplitUrl(std::string_view url, UrlParts& parts);
  static std::string EncodeBase64(std::string_view bytes);
  // The request text, byte for byte, as SendRequest sends it.
  static std::string BuildRequestText(std::string_view method, std::string_view path, std::string_view authority,
                                      std::string_view user, std::string_view password, int32_t body_length);
  // The head of `request` in its dialect, with `authorization` as the value of its
  // Authorization field (empty: no such field).
  static std::string BuildRequestHead(const HttpRequest& request, std::string_view path, std::string_view authority,
                                      std::string_view authorization);

  // `limit_ms` 0: a blocking connection with the system's own time-out.
  // `host` is a dotted IPv4 address; anything else (a name) fails without a look-up.
  bool Connect(const std::string& host, int port, int limit_ms);
  // Connect, repeated after 500 ms while it fails with ENOBUFS, at most `repeat_count`
  // repeats (so repeat_count + 2 attempts in all).
  bool ConnectRepeated(const std::string& host, int port, int limit_ms, int repeat_count);
  // Takes `fd`, an open stream socket, as the connection to read a response from (the
  // fuzz targets read responses over a socketpair). False when `fd` is negative.
  bool AttachSocket(int fd);
  // Bytes sent (== length), 0 when a send accepted nothing, -1 on error or without socket.
  long long SendAll(const void* data, size_t length);
  void Close();

  // One GET or PUT (the body of SetBody) in the vendor dialect with the vendor policy;
  // true when the final response's status is 200 and it was read whole.
  // The first request to a camera carries no authorization; a 401 with a Digest challenge
  // is answered once with Digest (stale nonces once more), one with only Basic with Basic
  // where the camera may have it (over HTTPS, or with the user's word), and the camera is
  // remembered (AuthCache) so that its later requests carry its scheme directly. With a
  // body, unless Basic goes at once, a GET of the same path first learns the scheme and a
  // fresh nonce, so the body goes out once (and not at all with a wrong password). Each
  // exchange has its own connection.
  bool Perform(const std::string& url, int32_t request_kind, int connect_limit_ms, int receive_limit_ms,
               int repeat_count);
  // One request of any method to `parts` (a dotted IPv4 host), authenticated as `policy`
  // says with this client's credentials (see AuthNegotiator), each exchange on its own
  // connection. kAnswered: the final response (any status but a standing 401) was read
  // whole and is in GetStatusText, GetHeaderText and GetBodyText. `repeat_count` < 0: a
  // connection refused for lack of buffers is not repeated.
  AuthNegotiator::Outcome PerformRequest(const UrlParts& parts, const HttpRequest& request, const AuthPolicy& policy,
                                         int connect_limit_ms, int receive_limit_ms, int repeat_count);
  bool SendRequest(const std::string& authority, const std::string& method, const std::string& path);
  // -1 when no complete response could be taken; otherwise the body length. Outside
  // Perform, `limit_ms` bounds the whole response; inside, the exchange's deadline does.
  long long ReadResponse(int limit_ms);
  // Exactly `n` bytes of the open exchange into `buffer`, waiting up to `limit_ms` for each
  // piece (and no longer than the exchange's deadline): `n`, or -1 when the peer closed, an
  // error came or the time ran out first.
  long long ReadExact(void* buffer, size_t n, int limit_ms);

  // Largest body taken by the following exchanges; a larger one fails them (EFBIG).
  void SetBodyCap(size_t bytes) { body_cap_ = bytes; }
  size_t BodyCap() const { return body_cap_; }
  // The body as it came, zero bytes and all (an image); otherwise (the default) it is text,
  // up to its first zero byte.
  void SetBinaryBody(bool binary) { binary_body_ = binary; }
  // Longest time a send may wait for the peer to take a byte; 0 or less: no own limit (the
  // exchange's deadline still holds).
  void SetSendStallLimit(int limit_ms) { send_stall_limit_ms_ = limit_ms; }

  // The raw body of Perform's PUT; not owned. Length 0 means no body and no Content-Length line.
  void SetBody(const uint8_t* body, int32_t body_length) {
    body_ = body;
    body_length_ = body_length;
  }

  // The credentials of this client's requests; without them none (an empty account).
  void SetCredentials(DeviceCredentials credentials) { credentials_ = std::move(credentials); }
  // The table of the cameras' schemes that this client reads and keeps up to date (not
  // owned; it guards itself and must outlive the client). Null: the client's own, which
  // starts empty and goes with it.
  void SetAuthCache(AuthCache* cache) { auth_cache_ = cache; }
  // The MAC address the camera is known by ("02:00:00:00:00:0A", FormatMac's form; empty:
  // not known). It keys what is remembered of the camera from one run to the next.
  void SetCameraMac(std::string mac) { camera_mac_ = std::move(mac); }
  const std::string& CameraMac() const { return camera_mac_; }
  // The last Perform ended with 401: the camera refused the credentials we have.
  bool Unauthorized() const { return unauthorized_; }
  // The last Perform ended because the camera offers only Basic over plain HTTP and the
  // user did not allow it (DeviceCredentials::plain_basic): no password was sent.
  bool BasicRefused() const { return basic_refused_; }
  // Why the last exchange gave no 200 answer, in a few words for the user: "HTTP 500",
  // "connection refused", "no answer in 1 s", "credentials refused", kBasicRefusedReason;
  // empty after a 200.
  std::string FailureReason() const;
  // The last exchange found another MAC than the camera's (SetCameraMac) answering at its
  // address on the link (net/LinkIdentity.h), and sent nothing.
  bool LinkMacRefused() const { return !link_failure_.empty(); }
  // The last exchange ended before it had a connection (refused, unreachable, no answer).
  bool ConnectFailed() const { return connect_failed_; }

  // The pins of HTTPS cameras' keys that this client checks and adds to (not owned; it
  // guards itself and must outlive the client). Null: the client's own, in memory only.
  void SetKnownCameras(KnownCameras* known) { known_cameras_ = known; }
  // See "HTTPS first" above.
  void SetHttpsFirst(bool first) { https_first_ = first; }
  // The three at once; an empty MAC leaves the client's as it is.
  void SetTlsTrust(const TlsTrust& trust) {
    known_cameras_ = trust.known;
    https_first_ = trust.https_first;
    if (!trust.mac.empty()) camera_mac_ = trust.mac;
  }
  // The last exchange ran over TLS with a key that was accepted (a trusted chain, or the
  // pin of the camera's MAC): what it sent was for that camera only.
  bool LastExchangeSecure() const { return last_secure_; }
  // The last exchange ran over TLS (whatever its key's verdict).
  bool LastExchangeTls() const { return last_tls_; }
  // The last exchange was refused because the camera's key is not the one pinned for its
  // MAC; nothing was sent. PinnedKey is the pinned one, PresentedKey the one shown.
  bool KeyChanged() const { return key_changed_; }
  // The MAC of the refused pin (the camera's own, or the one pinned at the address).
  const std::string& KeyChangedMac() const { return refused_mac_; }
  const std::string& PinnedKey() const { return pinned_key_; }
  // The key ("SHA256:...") of the last exchange over TLS; empty after a plain one.
  const std::string& PresentedKey() const { return presented_key_; }

  const std::string& GetStatusText() const { return status_text_; }
  const std::string& GetHeaderText() const { return header_text_; }
  const std::string& GetBodyText() const { return body_text_; }
  int32_t LastError() const { return last_error_; }
  int32_t RequestKind() const { return request_kind_; }
  const sockaddr_in& LocalEndpoint() const { return local_endpoint_; }
  bool IsOpen() const { return sock_ >= 0; }

  // Told the bytes of the body handed to the connection so far and the body's length, after
  // each piece of a PUT, on the calling thread. Empty: nobody is told.
  using ProgressFunction = std::function<void(size_t sent, size_t total)>;
  void SetProgressFunction(ProgressFunction fn) { progress_fn_ = std::move(fn); }

  // Test seam: replaces ::connect (to provoke errors the kernel will not produce on demand).
  void SetConnectFunction(ConnectFunction fn) { connect_fn_ = std::move(fn); }

  // When `flag` turns true, every wait of the exchange ends at once and the exchange fails
  // (ECANCELED): the owner of a pool can stop it without waiting out a silent camera's
  // limits (a firmware answer may take 15 minutes). Not owned; null for none.
  void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Wait { kReady, kTimeout, kError };
  // Waits up to `limit_ms` (0 or less: no own limit), never past the running deadline.
  Wait WaitFor(short events, int limit_ms);
  // The exchange's deadline: `limit_ms` from now (0 or less: none).
  void StartDeadline(int limit_ms);
  void EndDeadline() { has_deadline_ = false; }
  long long ReadResponseWithin(int limit_ms);
  // Reads what is waiting into `pending_` (at most `max` bytes). >0 bytes read, 0 peer
  // closed, -1 error (last_error_ set). Over TLS a record may need more bytes than the
  // socket had: then it waits for them, up to `limit_ms` and the deadline.
  long long ReadSome(size_t max, int limit_ms);
  // The TLS handshake on the open connection and the judgement of the key; false (closed,
  // reason set) when the key is refused or the handshake fails within `limit_ms`.
  bool StartTls(const std::string& host, int limit_ms);
  KnownCameras& Pins();
  // Makes `pending_` hold at least `n` bytes, waiting up to the limit for each piece.
  bool Fill(size_t n, int limit_ms);
  bool ReadLine(std::string& line, int limit_ms);
  bool ReadChunked(std::string& body, int limit_ms);
  bool ReadUntilEnd(std::string& body, int limit_ms);
  DeviceCredentials Credentials() const;
  // The request negotiated with `policy` (no learning GET); kRefused also sets
  // unauthorized_.
  AuthNegotiator::Outcome Negotiate(const UrlParts& parts, const std::string& peer, const HttpRequest& request,
                                    const AuthPolicy& policy, int connect_limit_ms, int receive_limit_ms,
                                    int repeat_count);
  // The head (with `authorization`) and the body of `request`, as its dialect sends them.
  bool SendWith(const HttpRequest& request, const std::string& authority, const std::string& path,
                const std::string& authorization);
  // Connect, send, read, close: true when a complete response was read. Without a
  // request: connect and close.
  bool Exchange(const UrlParts& parts, const HttpRequest* request, const std::string& authorization,
                int connect_limit_ms, int receive_limit_ms, int repeat_count);

  const std::atomic<bool>* cancel_ = nullptr;
  int exchange_limit_ms_ = 0;  // set by Perform while it runs
  bool has_deadline_ = false;
  Clock::time_point deadline_{};
  size_t body_cap_ = kMaxBodyBytes;
  bool binary_body_ = false;
  int send_stall_limit_ms_ = kSendStallLimitMs;
  int32_t request_kind_ = 0;
  int sock_ = -1;
  std::string status_text_;
  std::string header_text_;
  std::string body_text_;
  int32_t last_error_ = 0;
  int64_t failed_after_ms_ = 0;  // how long the last failed exchange took
  bool answered_ = false;        // the last exchange read a whole response
  bool connect_failed_ = false;  // the last exchange had no connection
  const uint8_t* body_ = nullptr;
  int32_t body_length_ = 0;
  sockaddr_in local_endpoint_{};
  ConnectFunction connect_fn_;
  ProgressFunction progress_fn_;
  std::string pending_;  // bytes received but not yet taken
  std::optional<DeviceCredentials> credentials_;
  std::string camera_mac_;
  AuthCache* auth_cache_ = nullptr;
  AuthCache own_auth_cache_;
  AuthCache& Cache() { return auth_cache_ ? *auth_cache_ : own_auth_cache_; }
  bool unauthorized_ = false;
  bool basic_refused_ = false;
  std::string link_failure_;  // why the last exchange was not sent: another MAC answers there
  // The requests to `parts` go over HTTPS.
  static bool SecureScheme(const UrlParts& parts);
  std::unique_ptr<TlsConnection> tls_;  // while a TLS connection is open
  KnownCameras* known_cameras_ = nullptr;
  std::unique_ptr<KnownCameras> own_known_cameras_;
  bool https_first_ = false;
  bool https_first_failed_ = false;  // 443 did not accept: later exchanges go to the URL's port
  bool last_secure_ = false;
  bool first_contact_ = false;  // TLS to a key no pin speaks of (no MAC known, none at the address)
  bool last_tls_ = false;
  bool key_changed_ = false;
  std::string refused_mac_;
  std::string pinned_key_;
  std::string presented_key_;
  std::string tls_failure_;  // why the last exchange's TLS failed, for FailureReason
};

// FailureReason's words for an exchange that ended as BasicRefused.
// (Short enough for a record's reason, kMaxCameraText.)
inline constexpr const char* kBasicRefusedReason = "it offers only Basic over plain HTTP; no password was sent";

}  // namespace orv
