#include "protocols/http/HttpCommand.h"

#include "protocols/CameraHttp.h"

namespace orv {

std::string HttpCommandUrl(std::string_view base_url, std::string_view command) {
  std::string url(base_url);
  if (command.empty() || command.front() != '/') url += '/';
  for (char c : command) {
    if (c == ' ')
      url += "%20";
    else
      url += c;
  }
  return url;
}

std::string HttpCommandUrl(const CameraRecord& camera, std::string_view command) {
  return HttpCommandUrl(CameraBaseUrl(camera), command);
}

bool HasControlCharacter(std::string_view path) {
  for (char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

std::string NormaliseLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // its LF follows
    if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace orv
