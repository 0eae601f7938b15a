#include "protocols/CameraHttp.h"

namespace orv {

std::string CameraBaseUrl(std::string_view address, uint16_t port, bool tls) {
  std::string url = tls ? "https://" : "http://";
  url += address;
  // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "..." + std::to_string() here.
  if (port != 0 && port != (tls ? 443 : 80)) {
    url += ':';
    url += std::to_string(port);
  }
  return url;
}

std::string CameraBaseUrl(const CameraRecord& camera) {
  return CameraBaseUrl(camera.ip_address, camera.http_port, camera.http_tls);
}

std::string XmlElementText(std::string_view body, std::string_view open, std::string_view close, bool* found) {
  const size_t a = body.find(open);
  const size_t b = body.find(close);
  if (found) *found = a != std::string_view::npos && b != std::string_view::npos;
  if (a == std::string_view::npos || b == std::string_view::npos) return {};
  const size_t start = a + open.size();
  if (b <= start) return {};
  return std::string(body.substr(start, b - start));
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t' || ch == '\n' || ch == '\r') out += ch;
    }
  }
  return out;
}

}  // namespace orv
