#include "HttpExchange.h"

#include <cstdio>
#include <cstring>

#include "LogText.h"
#include "base/AsciiText.h"

namespace camsim {
namespace {

bool StartsWithNoCase(const std::string& line, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return line.size() >= n && orv::EqualsIgnoringCase(std::string_view(line).substr(0, n), prefix);
}

}  // namespace

RequestLine ParseRequestLine(const std::string& head) {
  const std::string line = head.substr(0, head.find("\r\n"));
  const size_t s1 = line.find(' ');
  const size_t s2 = line.find(' ', s1 == std::string::npos ? 0 : s1 + 1);
  RequestLine request;
  request.method = line.substr(0, s1);
  request.target = s1 == std::string::npos ? "" : line.substr(s1 + 1, s2 == std::string::npos ? s2 : s2 - s1 - 1);
  return request;
}

Authentication Authenticate(const std::string& head, const RequestLine& request, const DigestConfig& config,
                            DigestState& digest, const std::string& account) {
  Authentication auth;
  size_t pos = 0;
  while (pos < head.size()) {
    size_t eol = head.find("\r\n", pos);
    if (eol == std::string::npos) eol = head.size();
    std::string line = head.substr(pos, eol - pos);
    if (StartsWithNoCase(line, "Authorization:")) {
      const std::string value = line.substr(14);
      const size_t start = value.find_first_not_of(' ');
      auth.scheme = start == std::string::npos ? "" : value.substr(start, value.find(' ', start) - start);
      auth.verdict = CheckAuthorization(config, digest, account, request.method, request.target, value);
      std::string algorithm;
      if (auth.scheme == "Digest") {
        const size_t at = value.find("algorithm=");
        algorithm = at == std::string::npos ? " MD5" : " " + value.substr(at + 10, value.find(',', at) - at - 10);
      }
      line = "Authorization: " + auth.scheme + algorithm + " (" + VerdictText(auth.verdict) + ")";
    }
    auth.logged_head += line + "\r\n";
    pos = eol + 2;
  }
  return auth;
}

std::string RequestLogLine(const std::string& local, const std::string& peer, const RequestLine& request,
                           const Authentication& auth, size_t body_bytes, uint64_t checksum) {
  char sum[17];
  std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(checksum));
  return "http camera=" + local + " from=" + peer + " method=" + request.method + " target=" + request.target +
         " auth=" + VerdictText(auth.verdict) + " scheme=" + auth.scheme + " body=" + std::to_string(body_bytes) +
         " fnv=" + sum + " head=" + Escape(auth.logged_head);
}

EncodedAnswer Encode(const HttpAnswer& answer, const std::string& challenge, Framing framing) {
  EncodedAnswer out;
  out.head = "HTTP/1.1 " + std::to_string(answer.status) + " " + ReasonPhrase(answer.status) +
             "\r\nServer: camsim\r\nContent-Type: " + answer.content_type + "\r\n";
  out.head += challenge;
  out.body = answer.body;
  if (framing == Framing::kChunked) {
    char size[16];
    std::snprintf(size, sizeof size, "%zX", out.body.size());
    out.head += "Transfer-Encoding: chunked\r\n";
    out.body = std::string(size) + "\r\n" + out.body + "\r\n0\r\n\r\n";
  } else if (framing != Framing::kUntilClose) {
    out.head += "Content-Length: " + std::to_string(out.body.size()) + "\r\n";
  }
  out.head += "Connection: close\r\n\r\n";
  if (framing == Framing::kCutInHalf) out.body.resize(out.body.size() / 2);
  return out;
}

}  // namespace camsim
