#include "protocols/psia/Psia.h"

#include <string>
#include <vector>

#include "net/HttpClient.h"
#include "protocols/CameraHttp.h"
#include "protocols/CameraTime.h"

namespace orv {

void QueryPsiaDeviceInfo(CHttpClient& client, CameraRecord& camera) {
  std::string version = "Not Available";
  std::string date;
  std::string reason;
  client.SetBodyCap(kQueryBodyCap);
  if (client.Perform(CameraBaseUrl(camera) + kPsiaDeviceInfoPath, REQUEST_GET, kQueryConnectLimitMs,
                     kQueryReceiveLimitMs, 3)) {
    const std::string& body = client.GetBodyText();
    version = XmlElementText(body, "<firmwareVersion>", "</firmwareVersion>");
    date = XmlElementText(body, "<firmwareReleasedDate>", "</firmwareReleasedDate>");
  } else if (client.Unauthorized()) {
    version = kUnauthorizedText;
  } else if (client.BasicRefused()) {
    version = kBasicRefusedText;
    reason = client.FailureReason();
  } else {
    reason = client.FailureReason();
  }
  CopyText(camera.firmware_version, version);
  CopyText(camera.firmware_date, date);
  CopyText(camera.firmware_reason, reason);
}

bool PsiaStatusOk(bool performed, std::string_view body) {
  if (!performed) return false;
  bool found = false;
  const std::string code = XmlElementText(body, "<statusCode>", "</statusCode>", &found);
  return found && code == "1";
}

namespace {

// The content of the next element `name` (its start tag with or without attributes) of `xml`
// from `from` on, into `inner`, and `from` moved past its end tag; false when there is none
// or it does not end.
bool NextElement(std::string_view xml, std::string_view name, size_t& from, std::string_view& inner) {
  const std::string open = "<" + std::string(name);
  const std::string close = "</" + std::string(name) + ">";
  for (size_t at = xml.find(open, from); at != std::string_view::npos; at = xml.find(open, at + 1)) {
    const size_t after = at + open.size();
    if (after >= xml.size() ||
        (xml[after] != '>' && xml[after] != ' ' && xml[after] != '\t' && xml[after] != '\r' && xml[after] != '\n'))
      continue;  // a longer name ("<UserList" for "<User")
    const size_t open_end = xml.find('>', after);
    if (open_end == std::string_view::npos) return false;
    if (xml[open_end - 1] == '/') {  // an empty element
      inner = {};
      from = open_end + 1;
      return true;
    }
    const size_t end = xml.find(close, open_end + 1);
    if (end == std::string_view::npos) return false;
    inner = xml.substr(open_end + 1, end - open_end - 1);
    from = end + close.size();
    return true;
  }
  return false;
}

// The five predefined entities and numeric references of ASCII decoded; false on any other
// '&' or a '<' (markup where text belongs).
bool DecodeXmlText(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') return false;
    if (c != '&') {
      out += c;
      continue;
    }
    const size_t semi = text.find(';', i);
    if (semi == std::string_view::npos || semi - i > 8) return false;
    const std::string_view entity = text.substr(i + 1, semi - i - 1);
    if (entity == "amp")
      out += '&';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else
      return false;
    i = semi;
  }
  return true;
}

bool PathSafeId(std::string_view id) {
  if (id.empty() || id.size() > 32) return false;
  for (const char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
      return false;
  return true;
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr const char* kPsiaNamespace = "urn:psialliance-org";

// The start of element `name` in `body` from `from` ("<name>" or "<name " with attributes),
// npos when there is none.
size_t ElementStart(std::string_view body, std::string_view name, size_t from) {
  const std::string open = "<" + std::string(name);
  for (size_t at = body.find(open, from); at != std::string_view::npos; at = body.find(open, at + 1)) {
    const size_t after = at + open.size();
    if (after < body.size() && (body[after] == '>' || body[after] == ' ' || body[after] == '/')) return at;
  }
  return std::string_view::npos;
}

std::string Cut(std::string text, size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

}  // namespace

bool ParsePsiaUserList(std::string_view body, std::vector<PsiaUser>& users) {
  users.clear();
  size_t from = 0;
  std::string_view list;
  if (!NextElement(body, "UserList", from, list)) return false;
  size_t at = 0;
  std::string_view user;
  while (NextElement(list, "User", at, user)) {
    if (users.size() >= kMaxPsiaUsers) {
      users.clear();
      return false;
    }
    size_t f = 0;
    std::string_view id, name;
    PsiaUser parsed;
    const bool whole = NextElement(user, "id", f, id) && ((f = 0), NextElement(user, "userName", f, name)) &&
                       DecodeXmlText(Trimmed(id), parsed.id) && PathSafeId(parsed.id) &&
                       DecodeXmlText(name, parsed.user_name) && !parsed.user_name.empty();
    if (!whole) {
      users.clear();
      return false;
    }
    users.push_back(std::move(parsed));
  }
  return true;
}

std::string BuildPsiaUser(std::string_view id, std::string_view user_name, std::string_view password) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<User version=\"1.0\" xmlns=\"urn:psialliance-org\">\r\n<id>" +
         XmlEscape(id) + "</id>\r\n<userName>" + XmlEscape(user_name) + "</userName>\r\n<password>" +
         XmlEscape(password) + "</password>\r\n</User>\r\n";
}

std::optional<PsiaTime> ParsePsiaTime(std::string_view body) {
  if (body.size() > kQueryBodyCap || ElementStart(body, "Time", 0) == std::string_view::npos) return std::nullopt;
  PsiaTime time;
  time.mode = Cut(XmlElementText(body, "<timeMode>", "</timeMode>"), 16);
  bool has_zone = false;
  const std::string zone = XmlElementText(body, "<timeZone>", "</timeZone>", &has_zone);
  const std::optional<int64_t> east = has_zone ? PosixZoneEast(zone) : std::nullopt;
  bool has_local = false;
  const std::string local = XmlElementText(body, "<localTime>", "</localTime>", &has_local);
  if (has_local) time.utc_s = ParseDateTime(local, east);
  return time;
}

std::string BuildPsiaTime(std::string_view mode, std::optional<int64_t> utc_s) {
  std::string xml = std::string(kXmlHead) + "<Time version=\"1.0\" xmlns=\"" + kPsiaNamespace + "\">\n<timeMode>" +
                    XmlEscape(mode) + "</timeMode>\n";
  if (utc_s) xml += "<localTime>" + XmlEscape(FormatUtcDateTime(*utc_s)) + "</localTime>\n";
  return xml + "</Time>\n";
}

std::string BuildPsiaNtpServers(const std::vector<std::string>& servers) {
  std::string xml = std::string(kXmlHead) + "<NTPServerList version=\"1.0\" xmlns=\"" + kPsiaNamespace + "\">\n";
  for (size_t i = 0; i < servers.size(); ++i) {
    const bool address = IsDottedIpv4(servers[i]);
    xml += "<NTPServer>\n<id>" + std::to_string(i + 1) + "</id>\n<addressingFormatType>" +
           (address ? "ipaddress" : "hostname") + "</addressingFormatType>\n" +
           (address ? "<ipAddress>" + XmlEscape(servers[i]) + "</ipAddress>\n"
                    : "<hostName>" + XmlEscape(servers[i]) + "</hostName>\n") +
           "</NTPServer>\n";
  }
  return xml + "</NTPServerList>\n";
}

std::vector<std::string> ParsePsiaNtpServers(std::string_view body) {
  std::vector<std::string> servers;
  if (body.size() > kQueryBodyCap) return servers;
  for (size_t at = ElementStart(body, "NTPServer", 0);
       at != std::string_view::npos && servers.size() < kMaxNtpServers * 2;
       at = ElementStart(body, "NTPServer", at + 1)) {
    const size_t end = body.find("</NTPServer>", at);
    if (end == std::string_view::npos) break;
    const std::string_view entry = body.substr(at, end - at);
    const std::string type = XmlElementText(entry, "<addressingFormatType>", "</addressingFormatType>");
    bool found = false;
    std::string name = type == "hostname" ? XmlElementText(entry, "<hostName>", "</hostName>", &found)
                                          : XmlElementText(entry, "<ipAddress>", "</ipAddress>", &found);
    if (found && !name.empty()) servers.push_back(Cut(std::move(name), kMaxNtpServerLength));
  }
  return servers;
}

std::optional<int64_t> ReadPsiaClock(CHttpClient& client, const std::string& base_url, int connect_limit_ms,
                                     int receive_limit_ms, std::string* mode) {
  client.SetBodyCap(kQueryBodyCap);
  const int64_t asked = NowUtcMs();
  if (!client.Perform(base_url + kPsiaTimePath, REQUEST_GET, connect_limit_ms, receive_limit_ms, 0))
    return std::nullopt;
  const int64_t answered = NowUtcMs();
  const std::optional<PsiaTime> time = ParsePsiaTime(client.GetBodyText());
  if (!time) return std::nullopt;
  if (mode) *mode = time->mode;
  if (!time->utc_s) return std::nullopt;
  return ClockOffset(*time->utc_s, asked, answered);
}

}  // namespace orv
