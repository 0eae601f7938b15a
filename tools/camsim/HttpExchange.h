#pragma once
// One HTTP request of a simulated camera, step by step and without sockets: parse the head,
// authenticate it (which also yields the head as logged), word the log line, encode the
// answer. The web server calls them in that order; the route table and the fault filter
// sit between authenticating and encoding.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "HttpAuthSim.h"
#include "HttpResources.h"

namespace camsim {

struct RequestLine {
  std::string method;
  std::string target;
};
// The first line of `head` (which ends with an empty line); either part empty when missing.
RequestLine ParseRequestLine(const std::string& head);

struct Authentication {
  AuthVerdict verdict = AuthVerdict::kNone;
  std::string scheme = "none";  // as the client wrote it
  // The head as logged: the credentials never reach the log, only their scheme, the
  // Digest algorithm and the verdict.
  std::string logged_head;
};
// Checks the head's Authorization line against `account` ("user:password").
Authentication Authenticate(const std::string& head, const RequestLine& request, const DigestConfig& config,
                            DigestState& digest, const std::string& account);

// The "http camera=..." line: `local` is the address the client reached, `peer` the client,
// `body_bytes` and `checksum` (FNV-1a) cover the whole body, however much of it is kept.
std::string RequestLogLine(const std::string& local, const std::string& peer, const RequestLine& request,
                           const Authentication& auth, size_t body_bytes, uint64_t checksum);

// How the body is delimited: as it should be, or one of the ways a faulty camera does it.
enum class Framing { kContentLength, kChunked, kUntilClose, kCutInHalf };

struct EncodedAnswer {
  std::string head;
  std::string body;
};
// The answer as sent: status line, headers (`challenge` holds the WWW-Authenticate lines
// of a 401), and the body framed as told.
EncodedAnswer Encode(const HttpAnswer& answer, const std::string& challenge, Framing framing);

}  // namespace camsim
