#pragma once
// The cameras' CGI interface (/cgi-bin/httpapi/system.cgi): the identity and IP-settings
// queries that complete a record, the factory reset and set-IP resources, and the rule of
// its answers ("key=value" lines; a command answers with a line holding "OK").
//
// Threads: any; every call works on the caller's client and record.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/CameraRecord.h"
#include "protocols/Addressing.h"

namespace orv {

class CHttpClient;

inline constexpr const char* kCgiDeviceInfoPath = "/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets";
inline constexpr const char* kCgiIpAddressPath = "/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=gets";
inline constexpr const char* kCgiFactoryResetPath = "/cgi-bin/httpapi/system.cgi?svc=factoryReset&action=exec";

// Every line of a CGI answer that begins with `key` (which
// includes the "="), case as written: `fn(value)` for each, value untrimmed.
template <typename Fn>
void ForEachCgiLine(std::string_view body, Fn&& fn) {
  size_t pos = 0;
  while (pos < body.size()) {
    size_t stop = body.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos) stop = body.size();
    if (stop > pos) fn(body.substr(pos, stop - pos));
    pos = stop + 1;
  }
}
// True when `line` holds `key`; `value` is then the rest of the line.
bool CgiKeyValue(std::string_view line, std::string_view key, std::string_view& value);

// The queries: each runs one exchange on `client` about `camera` and writes its answer
// into `camera`.
bool QueryCgiDeviceInfo(CHttpClient& client, CameraRecord& camera);
bool QueryCgiIpAddress(CHttpClient& client, CameraRecord& camera);

// A command's answer: performed, and "OK" in it.
bool CgiAnswerOk(bool performed, std::string_view body);
// Set-IP resource at `base_url` (a camera's CameraBaseUrl).
std::string SetIpCgiUrl(std::string_view base_url, Addressing addressing, uint32_t address, uint32_t mask,
                        uint32_t gateway);
std::string SetIpCgiUrl(const CameraRecord& camera, Addressing addressing, uint32_t address, uint32_t mask,
                        uint32_t gateway);

}  // namespace orv
