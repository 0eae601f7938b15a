#include "net/HttpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/AsciiText.h"
#include "net/LinkIdentity.h"
#include "net/auth/HttpAuth.h"
#include "net/tls/KnownCameras.h"
#include "net/tls/TlsConnection.h"

namespace orv {
namespace {

// Leading decimal digits after optional blanks and sign; 0 when there are none (wtol).
long long LeadingNumber(std::string_view text) {
  std::string copy(text);
  return std::strtoll(copy.c_str(), nullptr, 10);
}

bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
    if (EqualsIgnoringCase(haystack.substr(i, needle.size()), needle)) return true;
  return false;
}

// Response bytes become text up to their first zero byte (in place: no copy of the body).
std::string TextOf(std::string&& bytes) {
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return std::move(bytes);
}

}  // namespace

CHttpClient::CHttpClient() = default;

CHttpClient::~CHttpClient() { Close(); }

bool CHttpClient::SplitUrl(std::string_view url, UrlParts& parts) {
  parts = UrlParts{};
  if (url.size() > kMaxUrlLength) return false;
  const size_t n = url.size();
  const size_t colon = url.find(':');
  size_t start = 0;
  if (colon != std::string_view::npos && colon + 1 < n && url[colon + 1] == '/') {
    parts.scheme = std::string(url.substr(0, colon));
    start = colon + 3;
  } else {
    parts.scheme = "http";
  }
  if (start > n) start = n;
  size_t slash = url.find('/', start);
  if (slash == std::string_view::npos) slash = n;
  parts.authority = std::string(url.substr(start, slash - start));
  const size_t port_colon = parts.authority.find(':');
  if (port_colon != std::string::npos) {
    parts.host = parts.authority.substr(0, port_colon);
    const std::string port_text = parts.authority.substr(port_colon + 1);
    // wtol: leading digits only; no sign or blanks in an authority that parses as a port.
    long long port = 0;
    for (char c : port_text) {
      if (c < '0' || c > '9') break;
      port = port * 10 + (c - '0');
      if (port > 0x7fffffff) break;
    }
    parts.port = static_cast<int>(port > 0x7fffffff ? 0 : port);
  } else {
    parts.host = parts.authority;
    parts.port = parts.scheme == "https" ? 443 : 80;
  }
  parts.path = std::string(url.substr(slash));
  return true;
}

std::string CHttpClient::EncodeBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest == 1) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string CHttpClient::BuildRequestText(std::string_view method, std::string_view path, std::string_view authority,
                                          std::string_view user, std::string_view password, int32_t body_length) {
  HttpRequest request;
  request.method = std::string(method);
  request.body_length = body_length;
  return BuildRequestHead(request, path, authority, BasicAuthorization(user, password));
}

std::string CHttpClient::BuildRequestHead(const HttpRequest& request, std::string_view path, std::string_view authority,
                                          std::string_view authorization) {
  std::string text;
  if (request.dialect == HttpDialect::kSoap) {
    text.append(request.method).append(" ").append(path.empty() ? std::string_view("/") : path);
    text.append(" HTTP/1.1\r\nHost: ").append(authority);
    text.append("\r\nContent-Type: ").append(request.content_type);
    text.append("\r\nContent-Length: ").append(std::to_string(request.body_length));
    text.append("\r\nConnection: close\r\n");
    if (!authorization.empty()) text.append("Authorization: ").append(authorization).append("\r\n");
    text += "\r\n";
    return text;
  }
  text.append(request.method).append(" ").append(path).append(" HTTP/1.1\r\n");
  text += "Accept: */*\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: Orvandel\r\nHost: ";
  text.append(authority).append("\r\nConnection: Keep-Alive\r\n");
  if (!authorization.empty()) text.append("Authorization: ").append(authorization).append("\r\n");
  if (!request.content_type.empty()) text.append("Content-Type: ").append(request.content_type).append("\r\n");
  if (request.body_length != 0) text += "Content-Length: " + std::to_string(request.body_length) + "\r\n";
  text += "Cache-Control: no-cache\r\n\r\n";
  return text;
}

bool CHttpClient::AttachSocket(int fd) {
  Close();
  pending_.clear();
  sock_ = fd;
  return fd >= 0;
}

void CHttpClient::Close() {
  if (tls_) {
    tls_->Shutdown();
    tls_.reset();
  }
  if (sock_ >= 0) ::close(sock_);
  sock_ = -1;
}

KnownCameras& CHttpClient::Pins() {
  if (known_cameras_) return *known_cameras_;
  if (!own_known_cameras_) own_known_cameras_ = std::make_unique<KnownCameras>();
  return *own_known_cameras_;
}

bool CHttpClient::StartTls(const std::string& host, int limit_ms) {
  last_tls_ = true;
  auto fail = [&](int error, std::string reason) {
    last_error_ = error;
    tls_failure_ = std::move(reason);
    Close();
    return false;
  };
  // The whole session runs on a non-blocking socket: OpenSSL never waits, WaitFor does.
  const int flags = ::fcntl(sock_, F_GETFL);
  if (flags < 0 || ::fcntl(sock_, F_SETFL, flags | O_NONBLOCK) < 0) return fail(errno, {});
  tls_ = std::make_unique<TlsConnection>(sock_, host);
  if (!tls_->Ready()) return fail(ENOMEM, "TLS could not be set up");
  // A SOAP exchange has no deadline of its own here: the handshake gets one.
  const bool own_deadline = !has_deadline_ && limit_ms > 0;
  if (own_deadline) StartDeadline(limit_ms);
  struct EndOwnDeadline {
    CHttpClient* client;
    bool own;
    ~EndOwnDeadline() {
      if (own) client->EndDeadline();
    }
  } end_own_deadline{this, own_deadline};
  for (;;) {
    const TlsConnection::Step step = tls_->Handshake();
    if (step == TlsConnection::Step::kDone) break;
    if (step == TlsConnection::Step::kClosed) return fail(ECONNRESET, {});
    if (step == TlsConnection::Step::kError) return fail(EPROTO, tls_->ErrorText());
    const Wait w = WaitFor(step == TlsConnection::Step::kWantRead ? POLLIN : POLLOUT, limit_ms);
    if (w != Wait::kReady) return fail(w == Wait::kTimeout ? ETIMEDOUT : errno, {});
  }
  presented_key_ = tls_->KeyFingerprint();
  const KeyJudgement judgement = JudgeCameraKey(Pins(), tls_->ChainTrusted(), camera_mac_, presented_key_, host);
  switch (judgement.verdict) {
    case KeyVerdict::kTrustedChain:
    case KeyVerdict::kPinnedNow:
    case KeyVerdict::kPinMatches:
      last_secure_ = true;
      return true;
    case KeyVerdict::kNoMac:
      first_contact_ = true;
      return true;
    case KeyVerdict::kKeyChanged: {
      const std::string& mac = camera_mac_.empty() ? judgement.mac : camera_mac_;
      key_changed_ = true;
      refused_mac_ = mac;
      pinned_key_ = judgement.pinned;
      Pins().NoteRefusal(KeyRefusal{mac, host, judgement.pinned, presented_key_});
      return fail(EPROTO, KeyChangedText(mac, judgement.pinned, presented_key_));
    }
    case KeyVerdict::kStoreError:
      break;
  }
  return fail(EPROTO, "the camera's key could not be checked: " + judgement.error);
}

bool CHttpClient::Connect(const std::string& host, int port, int limit_ms) {
  local_endpoint_ = sockaddr_in{};
  Close();
  pending_.clear();
  sock_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock_ < 0) {
    last_error_ = errno;
    return false;
  }
  // Only a strict dotted IPv4 address is ever contacted: a camera's text never reaches a
  // resolver (a name, or a URL's leftovers, would be a DNS query to anyone's answer).
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  if (host.size() > 15 || ::inet_pton(AF_INET, host.c_str(), &peer.sin_addr) != 1) {
    last_error_ = EHOSTUNREACH;
    return false;  // the socket stays open until the next Connect or Close
  }
  peer.sin_port = htons(static_cast<uint16_t>(port));
  const auto* address = reinterpret_cast<const sockaddr*>(&peer);

  auto do_connect = [&]() -> int {
    return connect_fn_ ? connect_fn_(sock_, address, sizeof peer) : ::connect(sock_, address, sizeof peer);
  };
  auto fail = [&](int error) {
    last_error_ = error;
    Close();
    return false;
  };

  if (port <= 0 || port > 65535) return fail(EADDRNOTAVAIL);
  // Without a limit the connection is left to the system's own time-out; with a cancel flag
  // or an exchange deadline it is still made without blocking, so that the wait for it can
  // be cut short.
  if (limit_ms <= 0 && !cancel_ && !has_deadline_) {
    if (do_connect() != 0) return fail(errno);
  } else {
    const int flags = ::fcntl(sock_, F_GETFL);
    if (flags < 0 || ::fcntl(sock_, F_SETFL, flags | O_NONBLOCK) < 0) return fail(errno);
    if (do_connect() != 0) {
      if (errno != EINPROGRESS) return fail(errno);
      const Wait w = WaitFor(POLLOUT, limit_ms);
      if (w != Wait::kReady) return fail(w == Wait::kTimeout ? ETIMEDOUT : errno);
      // Linux reports a refused connection writable: the pending error decides.
      int error = 0;
      socklen_t len = sizeof error;
      if (::getsockopt(sock_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return fail(errno);
      if (error != 0) return fail(error);
    }
    if (::fcntl(sock_, F_SETFL, flags) < 0) return fail(errno);
  }
  socklen_t len = sizeof local_endpoint_;
  if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&local_endpoint_), &len) != 0) local_endpoint_ = sockaddr_in{};
  return true;
}

bool CHttpClient::ConnectRepeated(const std::string& host, int port, int limit_ms, int repeat_count) {
  for (int repeats = 0;; ++repeats) {
    // Each attempt starts the exchange's clock afresh: a shortage of buffers here is not
    // the camera's time.
    if (exchange_limit_ms_ > 0) StartDeadline(exchange_limit_ms_);
    if (Connect(host, port, limit_ms)) return true;
    if (last_error_ != ENOBUFS || repeats > repeat_count) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kRepeatDelayMs));
  }
}

void CHttpClient::StartDeadline(int limit_ms) {
  has_deadline_ = limit_ms > 0;
  deadline_ = Clock::now() + std::chrono::milliseconds(limit_ms);
}

CHttpClient::Wait CHttpClient::WaitFor(short events, int limit_ms) {
  // Bytes OpenSSL has already decrypted are there without the socket's saying so.
  if (tls_ && (events & POLLIN) && tls_->Buffered()) return Wait::kReady;
  pollfd p{sock_, events, 0};
  bool bounded = limit_ms > 0;
  auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
  if (has_deadline_ && (!bounded || deadline_ < deadline)) {
    deadline = deadline_;
    bounded = true;
  }
  // With a cancel flag the wait goes in slices, so that a cancel is seen within one.
  constexpr int kCancelSliceMs = 50;
  for (;;) {
    if (cancel_ && cancel_->load()) {
      errno = ECANCELED;
      return Wait::kError;
    }
    int timeout = -1;
    bool last_slice = true;
    if (bounded) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Past the deadline nothing more is taken, even from a peer that never pauses.
      if (left <= 0) {
        errno = ETIMEDOUT;
        return Wait::kTimeout;
      }
      timeout = static_cast<int>(left);
    }
    if (cancel_ && (timeout < 0 || timeout > kCancelSliceMs)) {
      timeout = kCancelSliceMs;
      last_slice = false;
    }
    const int rc = ::poll(&p, 1, timeout);
    if (rc > 0) return Wait::kReady;  // errors and hang-ups show up in the read or send that follows
    if (rc == 0) {
      if (!last_slice) continue;
      errno = ETIMEDOUT;
      return Wait::kTimeout;
    }
    if (errno != EINTR) return Wait::kError;
  }
}

long long CHttpClient::SendAll(const void* data, size_t length) {
  if (sock_ < 0) return -1;
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t sent = 0;
  while (tls_ && sent < length) {
    size_t put = 0;
    const TlsConnection::Step step = tls_->Write(bytes + sent, length - sent, put);
    if (step == TlsConnection::Step::kDone) {
      sent += put;
      continue;
    }
    if (step == TlsConnection::Step::kWantRead || step == TlsConnection::Step::kWantWrite) {
      const Wait w = WaitFor(step == TlsConnection::Step::kWantRead ? POLLIN : POLLOUT, send_stall_limit_ms_);
      if (w == Wait::kReady) continue;
      last_error_ = w == Wait::kTimeout ? ETIMEDOUT : errno;
      return -1;
    }
    last_error_ = EPIPE;
    if (step == TlsConnection::Step::kError) tls_failure_ = tls_->ErrorText();
    return -1;
  }
  while (sent < length) {
    // Never blocks in the kernel: a stalled peer is waited for in WaitFor, which a cancel ends.
    const ssize_t rc = ::send(sock_, bytes + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (rc < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A peer that takes nothing (a camera that never reads) fails the send after the
        // stall limit, or at the exchange's deadline if that comes first.
        const Wait w = WaitFor(POLLOUT, send_stall_limit_ms_);
        if (w == Wait::kReady) continue;
        if (w == Wait::kTimeout) errno = ETIMEDOUT;
      }
      last_error_ = errno;
      return -1;
    }
    if (rc == 0) return 0;
    sent += static_cast<size_t>(rc);
  }
  return static_cast<long long>(length);
}

bool CHttpClient::SendRequest(const std::string& authority, const std::string& method, const std::string& path) {
  HttpRequest request;
  request.method = method;
  request.body = body_;
  request.body_length = body_length_;
  const DeviceCredentials credentials = Credentials();
  return SendWith(request, authority, path, BasicAuthorization(credentials.user, credentials.password));
}

bool CHttpClient::SendWith(const HttpRequest& request, const std::string& authority, const std::string& path,
                           const std::string& authorization) {
  const std::string text = BuildRequestHead(request, path, authority, authorization);
  if (SendAll(text.data(), text.size()) <= 0) return false;
  if (!request.body) return true;
  if (request.dialect == HttpDialect::kSoap)
    return request.body_length <= 0 ||
           SendAll(request.body, static_cast<size_t>(request.body_length)) == request.body_length;
  if (request.body_length <= 0) return false;
  const size_t total = static_cast<size_t>(request.body_length);
  // The cameras' firmware receivers are slow to drain: the image goes at one piece per
  // interval, on a monotonic clock. Each piece's slot is fixed from the start, so a wake-up
  // that comes late is not added to the next one; a piece that misses its slot by more than
  // the slack (a stalled send, a thread that was not scheduled) moves the rest of the
  // schedule back rather than sending a burst to catch up.
  using PaceClock = std::chrono::steady_clock;
  PaceClock::time_point due = PaceClock::now();
  for (size_t offset = 0; offset < total; offset += kPutPiece) {
    const size_t piece = std::min(kPutPiece, total - offset);
    if (SendAll(request.body + offset, piece) < 1) return false;
    if (progress_fn_) progress_fn_(offset + piece, total);
    // The last piece has its interval too: the next request never follows it sooner.
    due += kPutPieceInterval;
    due = std::max(due, PaceClock::now() - kPutPaceSlack);
    std::this_thread::sleep_until(due);
  }
  return true;
}

long long CHttpClient::ReadSome(size_t max, int limit_ms) {
  const size_t old = pending_.size();
  pending_.resize(old + max);
  while (tls_) {
    size_t got = 0;
    const TlsConnection::Step step = tls_->Read(pending_.data() + old, max, got);
    if (step == TlsConnection::Step::kDone) {
      pending_.resize(old + got);
      return static_cast<long long>(got);
    }
    if (step == TlsConnection::Step::kWantRead || step == TlsConnection::Step::kWantWrite) {
      // Part of a record, or a message of TLS's own (a session ticket): more must come.
      const Wait w = WaitFor(step == TlsConnection::Step::kWantRead ? POLLIN : POLLOUT, limit_ms);
      if (w == Wait::kReady) continue;
      last_error_ = w == Wait::kTimeout ? ETIMEDOUT : errno;
    } else if (step == TlsConnection::Step::kClosed) {
      pending_.resize(old);
      return 0;
    } else {
      last_error_ = EPROTO;
      tls_failure_ = tls_->ErrorText();
    }
    pending_.resize(old);
    return -1;
  }
  for (;;) {
    const ssize_t rc = ::recv(sock_, pending_.data() + old, max, 0);
    if (rc < 0 && errno == EINTR) continue;
    pending_.resize(old + (rc > 0 ? static_cast<size_t>(rc) : 0));
    if (rc < 0) last_error_ = errno;
    return rc;
  }
}

bool CHttpClient::Fill(size_t n, int limit_ms) {
  while (pending_.size() < n) {
    const Wait w = WaitFor(POLLIN, limit_ms);
    if (w != Wait::kReady) {
      last_error_ = w == Wait::kTimeout ? ETIMEDOUT : errno;
      return false;
    }
    const size_t want = std::min<size_t>(n - pending_.size(), 64 * 1024);
    const long long rc = ReadSome(std::max(want, kReadPiece), limit_ms);
    if (rc < 0) return false;
    if (rc == 0) {
      last_error_ = ECONNRESET;
      return false;
    }
  }
  return true;
}

long long CHttpClient::ReadExact(void* buffer, size_t n, int limit_ms) {
  if (sock_ < 0) return -1;
  if (!Fill(n, limit_ms)) return -1;
  std::memcpy(buffer, pending_.data(), n);
  pending_.erase(0, n);
  return static_cast<long long>(n);
}

bool CHttpClient::ReadLine(std::string& line, int limit_ms) {
  // Chunk-size and trailer lines are short; a peer that sends an endless line is broken.
  static constexpr size_t kMaxLine = 1024;
  for (;;) {
    const size_t lf = pending_.find('\n');
    if (lf != std::string::npos) {
      line = pending_.substr(0, lf);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending_.erase(0, lf + 1);
      return true;
    }
    if (pending_.size() > kMaxLine) return false;
    if (!Fill(pending_.size() + 1, limit_ms)) return false;
  }
}

bool CHttpClient::ReadChunked(std::string& body, int limit_ms) {
  for (;;) {
    std::string line;
    if (!ReadLine(line, limit_ms)) return false;
    const size_t semicolon = line.find(';');
    const std::string size_text = line.substr(0, semicolon);
    size_t size = 0;
    bool digits = false;
    for (char c : size_text) {
      int v;
      if (c >= '0' && c <= '9')
        v = c - '0';
      else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
      else if (c == ' ' || c == '\t')
        continue;
      else
        return false;
      if (size > (body_cap_ >> 4)) return false;
      size = size * 16 + static_cast<size_t>(v);
      digits = true;
    }
    if (!digits) return false;
    if (size == 0) break;
    if (body.size() + size > body_cap_) {
      last_error_ = EFBIG;
      return false;
    }
    if (!Fill(size + 2, limit_ms)) return false;
    if (pending_.compare(size, 2, "\r\n") != 0) return false;
    body.append(pending_, 0, size);
    pending_.erase(0, size + 2);
  }
  // Trailer fields, up to the empty line.
  for (int i = 0; i < 64; ++i) {
    std::string line;
    if (!ReadLine(line, limit_ms)) return false;
    if (line.empty()) return true;
  }
  return false;
}

bool CHttpClient::ReadUntilEnd(std::string& body, int limit_ms) {
  body = std::move(pending_);
  pending_.clear();
  for (;;) {
    // The cap first: a body that ends with CR LF only after passing it is still too large.
    if (body.size() > body_cap_) {
      last_error_ = EFBIG;
      return false;
    }
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) return true;
    const Wait w = WaitFor(POLLIN, limit_ms);
    if (w != Wait::kReady) {
      // The end of the data is only known by the peer's silence here.
      last_error_ = w == Wait::kTimeout ? ETIMEDOUT : errno;
      return true;
    }
    const long long rc = ReadSome(kReadPiece, limit_ms);
    if (rc < 0) {
      body.clear();
      pending_.clear();
      return true;  // reported with an empty body, as an answer whose end was lost
    }
    body += pending_;
    pending_.clear();
    if (rc == 0 && body.size() > body_cap_) last_error_ = EFBIG;
    if (rc == 0) return body.size() <= body_cap_;  // the peer closed: the end of the body
  }
}

long long CHttpClient::ReadResponse(int limit_ms) {
  if (sock_ < 0) return -1;
  // Called on its own, the limit bounds the whole response.
  const bool own_deadline = !has_deadline_ && limit_ms > 0;
  if (own_deadline) StartDeadline(limit_ms);
  const long long result = ReadResponseWithin(limit_ms);
  if (own_deadline) EndDeadline();
  return result;
}

long long CHttpClient::ReadResponseWithin(int limit_ms) {
  pending_.clear();
  // Header block: it must end within the first 1024 bytes of the response.
  size_t end = std::string::npos;
  for (;;) {
    const size_t zero = pending_.find('\0');
    const std::string_view text = std::string_view(pending_).substr(0, zero);
    end = text.find("\r\n\r\n");
    if (end != std::string_view::npos && end + 4 <= kHeaderWindow) break;
    if (zero != std::string::npos || pending_.size() >= kHeaderWindow) {
      last_error_ = EPROTO;
      return -1;
    }
    const Wait w = WaitFor(POLLIN, limit_ms);
    if (w != Wait::kReady) {
      last_error_ = w == Wait::kTimeout ? ETIMEDOUT : errno;
      return -1;
    }
    const long long rc = ReadSome(kHeaderWindow - pending_.size(), limit_ms);
    if (rc < 0) return -1;
    if (rc == 0) {
      last_error_ = ECONNRESET;
      return -1;
    }
  }
  header_text_ = pending_.substr(0, end + 4);
  pending_.erase(0, end + 4);

  long long announced = 0;
  bool has_length = false;
  bool chunked = false;
  size_t pos = 0;
  while (pos < header_text_.size()) {
    size_t stop = header_text_.find_first_of("\r\n", pos);
    if (stop == std::string::npos) stop = header_text_.size();
    const std::string_view line = std::string_view(header_text_).substr(pos, stop - pos);
    pos = stop + 1;
    const size_t a = line.find_first_not_of(' ');
    if (a == std::string_view::npos) continue;
    const size_t a_end = std::min(line.find(' ', a), line.size());
    const size_t b = line.find_first_not_of(' ', a_end);
    if (b == std::string_view::npos) continue;
    const size_t b_end = std::min(line.find(' ', b), line.size());
    const std::string_view first = line.substr(a, a_end - a);
    const std::string_view second = line.substr(b, b_end - b);
    if (first.substr(0, 5) == "HTTP/") {
      status_text_ = std::string(second);
    } else if (EqualsIgnoringCase(first, "Content-Length:")) {
      announced = LeadingNumber(second);
      has_length = true;
    } else if (EqualsIgnoringCase(first, "Transfer-Encoding:")) {
      chunked = ContainsIgnoringCase(line.substr(b), "chunked");
    }
  }

  std::string body;
  if (chunked) {
    if (!ReadChunked(body, limit_ms)) {
      if (last_error_ == 0) last_error_ = EPROTO;
      return -1;
    }
  } else if (has_length && announced >= 0) {
    if (static_cast<unsigned long long>(announced) > body_cap_) {
      last_error_ = EFBIG;
      return -1;
    }
    const size_t n = static_cast<size_t>(announced);
    if (n > 0 && !Fill(n, limit_ms)) return -1;
    // The body is taken over from the receive buffer, not copied.
    body = std::move(pending_);
    pending_ = body.substr(n);
    body.resize(n);
  } else {
    if (!ReadUntilEnd(body, limit_ms)) {
      last_error_ = EFBIG;
      return -1;
    }
  }
  const auto length = static_cast<long long>(body.size());
  body_text_ = binary_body_ ? std::move(body) : TextOf(std::move(body));
  return length;
}

DeviceCredentials CHttpClient::Credentials() const { return credentials_.value_or(DeviceCredentials{}); }

bool CHttpClient::Exchange(const UrlParts& parts, const HttpRequest* request, const std::string& authorization,
                           int connect_limit_ms, int receive_limit_ms, int repeat_count) {
  status_text_.clear();
  header_text_.clear();
  body_text_.clear();
  last_error_ = 0;
  link_failure_.clear();
  answered_ = false;
  connect_failed_ = false;
  last_secure_ = false;
  first_contact_ = false;
  last_tls_ = false;
  key_changed_ = false;
  refused_mac_.clear();
  pinned_key_.clear();
  presented_key_.clear();
  tls_failure_.clear();
  const Clock::time_point began = Clock::now();
  // The vendor dialect: one deadline for the whole exchange, from the connection to the
  // response's last byte. The SOAP dialect bounds the connection and the response apart.
  const bool whole = !request || request->dialect == HttpDialect::kVendor;
  exchange_limit_ms_ = !whole ? 0 : receive_limit_ms > 0 ? receive_limit_ms : connect_limit_ms;
  struct EndOfExchange {
    CHttpClient* client;
    ~EndOfExchange() {
      client->exchange_limit_ms_ = 0;
      client->EndDeadline();
    }
  } end_of_exchange{this};
  auto failed = [&] {
    failed_after_ms_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
    return false;
  };
  // HTTPS first: port 443 over TLS, unless it has already failed to accept for this client.
  UrlParts first;
  const UrlParts* where = &parts;
  bool connected = false;
  if (https_first_ && !https_first_failed_ && parts.scheme == "http") {
    first = parts;
    first.scheme = "https";
    first.port = 443;
    first.authority = parts.host;
    const int limit =
        connect_limit_ms > 0 ? std::min(connect_limit_ms, kHttpsFirstConnectLimitMs) : kHttpsFirstConnectLimitMs;
    connected = ConnectRepeated(first.host, first.port, limit, repeat_count);
    if (connected)
      where = &first;
    else if (last_error_ == ECANCELED)
      return failed();
    else
      https_first_failed_ = true;  // 443 does not accept: the camera's own port, plain
  }
  if (!connected && !ConnectRepeated(parts.host, parts.port, connect_limit_ms, repeat_count)) {
    connect_failed_ = true;
    return failed();
  }
  // The connection made the kernel learn who answers at that address on the link: when that
  // is not the camera's MAC, the camera is not there, and nothing goes (no password, no
  // command for another device).
  if (const LinkIdentity link = JudgeLinkMac(where->host, camera_mac_); link.verdict == LinkVerdict::kOther) {
    link_failure_ = LinkMacMismatchText(link.link_mac, camera_mac_);
    last_error_ = EACCES;
    Close();
    return failed();
  }
  if (where->scheme == "https" && !StartTls(where->host, connect_limit_ms > 0 ? connect_limit_ms : receive_limit_ms))
    return failed();
  bool read = false;
  if (request && SendWith(*request, where->authority, where->path, authorization)) {
    read = ReadResponse(receive_limit_ms) >= 0;
    if (!read) {
      header_text_.clear();
      body_text_.clear();
    }
  }
  Close();
  answered_ = read;
  return read || !request ? read : failed();
}

bool CHttpClient::SecureScheme(const UrlParts& parts) { return parts.scheme == "https"; }

std::string CHttpClient::FailureReason() const {
  if (!answered_ && !link_failure_.empty()) return link_failure_;
  if (!answered_ && !tls_failure_.empty()) return tls_failure_;
  if (unauthorized_) return "credentials refused";
  if (basic_refused_) return kBasicRefusedReason;
  if (answered_) {
    const long long status = LeadingNumber(status_text_);
    return status == 200 ? std::string() : "HTTP " + std::to_string(status);
  }
  switch (last_error_) {
    case ETIMEDOUT: {
      const int64_t seconds = std::max<int64_t>(1, (failed_after_ms_ + 500) / 1000);
      return "no answer in " + std::to_string(seconds) + " s";
    }
    case ECONNREFUSED:
      return "connection refused";
    case EHOSTUNREACH:
    case ENETUNREACH:
      return "no route to the camera";
    case ECONNRESET:
    case EPIPE:
      return "connection closed by the camera";
    case EFBIG:
      return "answer too large";
    case EPROTO:
      return "not an HTTP answer";
    case ECANCELED:
      return "stopped";
    case 0:
      return "no answer";
    default:
      return std::strerror(last_error_);
  }
}

bool CHttpClient::Perform(const std::string& url, int32_t request_kind, int connect_limit_ms, int receive_limit_ms,
                          int repeat_count) {
  request_kind_ = request_kind;
  unauthorized_ = false;
  basic_refused_ = false;
  UrlParts parts;
  if (!SplitUrl(url, parts)) return false;
  const char* method = request_kind == REQUEST_GET ? "GET" : request_kind == REQUEST_PUT ? "PUT" : nullptr;
  if (!method) return Exchange(parts, nullptr, {}, connect_limit_ms, receive_limit_ms, repeat_count);
  HttpRequest request;
  request.method = method;
  request.body = body_;
  request.body_length = body_length_;
  return PerformRequest(parts, request, AuthPolicy::VendorHttp(), connect_limit_ms, receive_limit_ms, repeat_count) ==
             AuthNegotiator::Outcome::kAnswered &&
         LeadingNumber(status_text_) == 200;
}

AuthNegotiator::Outcome CHttpClient::PerformRequest(const UrlParts& parts, const HttpRequest& request,
                                                    const AuthPolicy& policy, int connect_limit_ms,
                                                    int receive_limit_ms, int repeat_count) {
  unauthorized_ = false;
  basic_refused_ = false;
  const std::string peer = parts.host + ":" + std::to_string(parts.port);
  const bool basic_goes =
      Cache().Known(peer) == AuthScheme::kBasic && (Credentials().plain_basic || SecureScheme(parts));
  if (policy.learn_before_body && request.body && request.body_length > 0 && !basic_goes) {
    // The body goes out once only: unless the camera is known to take Basic, a GET of the
    // same path first learns its scheme, a fresh nonce and whether the password is right.
    HttpRequest learn;
    learn.method = "GET";
    learn.dialect = request.dialect;
    // The GET is a short exchange: it never takes the upload's own (long) limit.
    const int learn_limit_ms = receive_limit_ms > 0 ? std::min(receive_limit_ms, kLearnLimitMs) : kLearnLimitMs;
    const AuthNegotiator::Outcome learned =
        Negotiate(parts, peer, learn, policy, connect_limit_ms, learn_limit_ms, repeat_count);
    if (learned == AuthNegotiator::Outcome::kRefused || learned == AuthNegotiator::Outcome::kBasicRefused)
      return learned;
  }
  return Negotiate(parts, peer, request, policy, connect_limit_ms, receive_limit_ms, repeat_count);
}

AuthNegotiator::Outcome CHttpClient::Negotiate(const UrlParts& parts, const std::string& peer,
                                               const HttpRequest& request, const AuthPolicy& policy,
                                               int connect_limit_ms, int receive_limit_ms, int repeat_count) {
  AuthNegotiator negotiator(policy, Credentials(), Cache());
  const AuthPeer auth_peer{peer, camera_mac_, SecureScheme(parts)};
  const AuthNegotiator::Outcome outcome = negotiator.Run(
      auth_peer, request.method, parts.path, [&](const std::string& authorization, AuthNegotiator::Reply& reply) {
        if (!Exchange(parts, &request, authorization, connect_limit_ms, receive_limit_ms, repeat_count)) return false;
        reply.status = LeadingNumber(status_text_);
        reply.header = header_text_;
        // Over HTTPS Basic may go where the key is the camera's, or met for the first time
        // (trusted on first use, as a pin would be).
        reply.secure = LastExchangeSecure() || first_contact_;
        return true;
      });
  if (outcome == AuthNegotiator::Outcome::kRefused) unauthorized_ = true;
  if (outcome == AuthNegotiator::Outcome::kBasicRefused) basic_refused_ = true;
  return outcome;
}

}  // namespace orv
