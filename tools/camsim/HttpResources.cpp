#include "HttpResources.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace camsim {
namespace {

std::string Xml(const std::string& text) {
  std::string out;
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
      default:
        out += ch;
    }
  }
  return out;
}

std::map<std::string, std::string> QueryParams(const std::string& query) {
  std::map<std::string, std::string> params;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const size_t eq = pair.find('=');
    if (!pair.empty()) params[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
    start = end + 1;
  }
  return params;
}

HttpAnswer Text(int status, std::string body) {
  HttpAnswer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

HttpAnswer XmlStatus(int code, const std::string& text) {
  HttpAnswer a;
  a.content_type = "application/xml";
  a.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ResponseStatus version=\"1.0\">\r\n<statusCode>" +
           std::to_string(code) + "</statusCode>\r\n<statusString>" + text + "</statusString>\r\n</ResponseStatus>\r\n";
  return a;
}

const char* AddressingType(uint32_t flags) {
  if (flags & 1) return "static";
  if (flags & 2) return "dynamic";
  if (flags & 4) return "apipa";
  return "";
}

HttpAnswer SetAddress(SimCamera& c, const std::map<std::string, std::string>& p) {
  auto get = [&](const char* key) {
    auto it = p.find(key);
    return it == p.end() ? std::string() : it->second;
  };
  const std::string type = get("addressingType");
  if (type == "static") {
    uint32_t address = 0, mask = 0, gateway = 0;
    if (!ParseAddress(get("ipAddress"), address) || !ParseAddress(get("subnetMask"), mask) ||
        !ParseAddress(get("DefaultGateway"), gateway) || address == 0)
      return Text(200, "FAIL");
    c.flags = 1;
    c.address = address;
    c.mask = mask;
    c.gateway = gateway;
  } else if (type == "dynamic" || type == "apipa") {
    // No DHCP server here: the camera keeps its address, so it stays reachable.
    c.flags = type == "dynamic" ? 2 : 4;
  } else {
    return Text(200, "FAIL");
  }
  HttpAnswer a = Text(200, "OK");
  a.settings_changed = true;
  return a;
}

// "3.1.9" -> "3.1.10"; a version without a final number gets ".1".
std::string NextVersion(const std::string& version) {
  size_t start = version.size();
  while (start > 0 && version[start - 1] >= '0' && version[start - 1] <= '9') --start;
  if (start == version.size() || version.size() - start > 9) return version + ".1";
  return version.substr(0, start) + std::to_string(std::stol(version.substr(start)) + 1);
}

constexpr int64_t kZoneEast = 9 * 3600;  // the camera's time zone, KST-9

std::string Between(const std::string& text, const std::string& open, const std::string& close, size_t from = 0) {
  const size_t a = text.find(open, from);
  if (a == std::string::npos) return {};
  const size_t b = text.find(close, a + open.size());
  return b == std::string::npos ? std::string() : text.substr(a + open.size(), b - a - open.size());
}

// "2027-01-03T17:54:30" (the camera's zone), with "Z" (UTC) or "+HH:MM"; false otherwise.
bool ParseLocalTime(const std::string& text, int64_t& utc) {
  std::tm fields{};
  const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &fields);
  if (!end) return false;
  int64_t east = kZoneEast;
  if (*end == 'Z') {
    east = 0;
    ++end;
  } else if (*end == '+' || *end == '-') {
    int hours = 0, minutes = 0;
    if (std::sscanf(end + 1, "%2d:%2d", &hours, &minutes) != 2) return false;
    east = (*end == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    end += 6;
  }
  if (*end != '\0') return false;
  utc = static_cast<int64_t>(timegm(&fields)) - east;
  return true;
}

std::string TimeDocument(const SimCamera& c) {
  const std::time_t local = std::time(nullptr) + static_cast<std::time_t>(c.onvif_clock_s + kZoneEast);
  std::tm fields{};
  gmtime_r(&local, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Time version=\"1.0\" "
             "xmlns=\"urn:psialliance-org\">\r\n<timeMode>") +
         (c.time_ntp ? "NTP" : "manual") + "</timeMode>\r\n<localTime>" + text +
         "</localTime>\r\n<timeZone>KST-9</timeZone>\r\n</Time>\r\n";
}

std::string ServersDocument(const SimCamera& c) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<NTPServerList version=\"1.0\" xmlns=\"urn:psialliance-org\">\r\n";
  for (size_t i = 0; i < c.ntp_servers.size(); ++i) {
    const bool address = c.ntp_servers[i].find_first_not_of("0123456789.") == std::string::npos;
    xml += "<NTPServer>\r\n<id>" + std::to_string(i + 1) + "</id>\r\n<addressingFormatType>" +
           (address ? "ipaddress" : "hostname") + "</addressingFormatType>\r\n" +
           (address ? "<ipAddress>" : "<hostName>") + Xml(c.ntp_servers[i]) +
           (address ? "</ipAddress>" : "</hostName>") + "\r\n</NTPServer>\r\n";
  }
  return xml + "</NTPServerList>\r\n";
}

}  // namespace

HttpAnswer AnswerPsiaTime(SimCamera& c, const std::string& method, const std::string& path, const std::string& body) {
  const bool servers = path == "/PSIA/System/time/ntpServers";
  if (method == "GET") {
    HttpAnswer a;
    a.content_type = "application/xml";
    a.body = servers ? ServersDocument(c) : TimeDocument(c);
    return a;
  }
  if (method != "PUT") return Text(405, "Method Not Allowed\r\n");
  if (c.time_set == SimCamera::TimeSet::kRefuse) return XmlStatus(4, "Invalid Operation");
  if (servers) {
    std::vector<std::string> list;
    for (size_t at = body.find("<NTPServer>"); at != std::string::npos && list.size() < 8;
         at = body.find("<NTPServer>", at + 1)) {
      const std::string entry = Between(body, "<NTPServer>", "</NTPServer>", at);
      std::string name = Between(entry, "<hostName>", "</hostName>");
      if (name.empty()) name = Between(entry, "<ipAddress>", "</ipAddress>");
      if (!name.empty()) list.push_back(name);
    }
    if (list.empty()) return XmlStatus(6, "Invalid XML Content");
    if (c.time_set == SimCamera::TimeSet::kSettable) c.ntp_servers = list;
    return XmlStatus(1, "OK");
  }
  if (body.find("<Time") == std::string::npos) return XmlStatus(5, "Invalid XML Format");
  const std::string mode = Between(body, "<timeMode>", "</timeMode>");
  if (mode != "NTP" && mode != "manual") return XmlStatus(6, "Invalid XML Content");
  int64_t utc = 0;
  const std::string local = Between(body, "<localTime>", "</localTime>");
  if (mode == "manual" && !ParseLocalTime(local, utc)) return XmlStatus(6, "Invalid XML Content");
  if (c.time_set == SimCamera::TimeSet::kSettable) {
    c.time_ntp = mode == "NTP";
    if (mode == "manual") c.onvif_clock_s = utc - static_cast<int64_t>(std::time(nullptr));
  }
  return XmlStatus(1, "OK");
}

void ApplyFirmwareUpload(SimCamera& c) {
  if (c.firmware_keeps) return;
  c.firmware = c.firmware_next.empty() ? NextVersion(c.firmware) : c.firmware_next;
  if (!c.firmware_next_date.empty()) c.firmware_date = c.firmware_next_date;
}

bool ApplyFactoryReset(SimCamera& c, const SimCamera& original) {
  const uint32_t address = original.default_address ? original.default_address : original.address;
  const bool moved =
      c.address != address || c.flags != original.flags || c.mask != original.mask || c.gateway != original.gateway;
  c.flags = original.flags;
  c.address = address;
  c.mask = original.mask;
  c.gateway = original.gateway;
  return moved;
}

std::string ApplyPasswordChange(SimCamera& c, const std::string& account_user, const std::string& user,
                                const std::string& password) {
  if (user != account_user || password.empty() || c.password_change == PasswordChange::kRefuse) return "refused";
  if (c.password_change == PasswordChange::kIgnore) return "ignored";
  c.user = account_user;
  c.password = password;
  c.has_credentials = true;
  return "changed";
}

std::string XmlText(const std::string& text) { return Xml(text); }

std::string XmlUnescape(const std::string& text) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool done = false;
    for (const auto& [entity, ch] : kEntities) {
      if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
        out += ch;
        i += std::char_traits<char>::length(entity) - 1;
        done = true;
        break;
      }
    }
    if (!done) out += text[i];
  }
  return out;
}

std::string TagText(const std::string& xml, const std::string& name, size_t from) {
  for (size_t pos = xml.find('<', from); pos != std::string::npos; pos = xml.find('<', pos + 1)) {
    const size_t end = xml.find_first_of(" >/", pos + 1);
    if (end == std::string::npos) return {};
    std::string tag = xml.substr(pos + 1, end - pos - 1);
    if (const size_t colon = tag.find(':'); colon != std::string::npos) tag = tag.substr(colon + 1);
    if (tag != name) continue;
    const size_t open_end = xml.find('>', end);
    if (open_end == std::string::npos) return {};
    const size_t close = xml.find("</", open_end);
    if (close == std::string::npos) return {};
    return xml.substr(open_end + 1, close - open_end - 1);
  }
  return {};
}

std::string ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

HttpAnswer Unauthorized() { return Text(401, "Unauthorized\r\n"); }

HttpAnswer AnswerRequest(SimCamera& c, const SimCamera& original, const std::string& method,
                         const std::string& target) {
  const size_t q = target.find('?');
  const std::string path = target.substr(0, q);
  const auto params = QueryParams(q == std::string::npos ? "" : target.substr(q + 1));
  auto param = [&](const char* key) {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
  };

  if (path == "/cgi-bin/httpapi/system.cgi") {
    if (method != "GET") return Text(405, "Method Not Allowed\r\n");
    const std::string svc = param("svc"), action = param("action");
    if (svc == "deviceInfo" && action == "gets")
      return Text(200, "deviceName=" + c.name + "\r\nmodel=" + c.model + "\r\nserialNumber=" + c.serial +
                           "\r\nmacAddress=" + MacText(c.mac) + "\r\nfirmwareVersion=" + c.firmware +
                           "\r\nfirmwareReleasedDate=" + c.firmware_date + "\r\n");
    if (svc == "ipaddress" && action == "gets")
      return Text(200, std::string("addressingType=") + AddressingType(c.flags) +
                           "\r\nipAddress=" + AddressText(c.address) + "\r\nsubnetMask=" + AddressText(c.mask) +
                           "\r\nDefaultGateway=" + AddressText(c.gateway) + "\r\n");
    if (svc == "ipaddress" && action == "sets") return SetAddress(c, params);
    if (svc == "factoryReset" && action == "exec") {
      HttpAnswer a = Text(200, "OK");
      a.settings_changed = ApplyFactoryReset(c, original);
      a.restarts = true;
      return a;
    }
    return Text(404, "Not Found\r\n");
  }
  if (path == "/PSIA/System/deviceInfo") {
    if (method != "GET") return Text(405, "Method Not Allowed\r\n");
    HttpAnswer a;
    a.content_type = "application/xml";
    a.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DeviceInfo version=\"1.0\">\r\n<deviceName>" +
             Xml(c.name) + "</deviceName>\r\n<model>" + Xml(c.model) + "</model>\r\n<serialNumber>" + Xml(c.serial) +
             "</serialNumber>\r\n<macAddress>" + MacText(c.mac) + "</macAddress>\r\n<firmwareVersion>" +
             Xml(c.firmware) + "</firmwareVersion>\r\n<firmwareReleasedDate>" + Xml(c.firmware_date) +
             "</firmwareReleasedDate>\r\n</DeviceInfo>\r\n";
    return a;
  }
  if (path == "/PSIA/System/reboot" || path == "/PSIA/System/updateFirmware") {
    if (method != "PUT") return Text(405, "Method Not Allowed\r\n");
    if (path == "/PSIA/System/updateFirmware" && c.firmware_refuses) return XmlStatus(6, "Invalid Content");
    if (path == "/PSIA/System/updateFirmware") ApplyFirmwareUpload(c);
    HttpAnswer a = XmlStatus(1, "OK");
    a.restarts = true;
    return a;
  }
  return Text(404, "Not Found\r\n");
}

bool DecodeBase64(const std::string& text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  auto value = [](char ch) -> int {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char ch = text[i + static_cast<size_t>(k)];
      if (ch == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else {
        if (pad) return false;
        v[k] = value(ch);
        if (v[k] < 0) return false;
      }
    }
    const uint32_t n = (static_cast<uint32_t>(v[0]) << 18) | (static_cast<uint32_t>(v[1]) << 12) |
                       (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
    out += static_cast<char>(n >> 16);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return true;
}

}  // namespace camsim
