#include "Onvif.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "Picture.h"

namespace camsim {
namespace {

std::string Escape(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '&')
      out += "&amp;";
    else if (ch == '<')
      out += "&lt;";
    else if (ch == '>')
      out += "&gt;";
    else
      out += ch;
  }
  return out;
}

// The text of the first element whose name ends in ":local" or is "local".
std::string ElementText(std::string_view xml, const std::string& local) {
  size_t pos = 0;
  while ((pos = xml.find('<', pos)) != std::string_view::npos) {
    const size_t name_end = xml.find_first_of(" >/", pos + 1);
    if (name_end == std::string_view::npos) return {};
    const std::string_view name = xml.substr(pos + 1, name_end - pos - 1);
    const size_t colon = name.find(':');
    const std::string_view bare = colon == std::string_view::npos ? name : name.substr(colon + 1);
    if (bare == local) {
      const size_t open_end = xml.find('>', name_end);
      if (open_end == std::string_view::npos || xml[open_end - 1] == '/') return {};
      const size_t close = xml.find("</", open_end);
      if (close == std::string_view::npos) return {};
      return std::string(xml.substr(open_end + 1, close - open_end - 1));
    }
    pos = name_end;
  }
  return {};
}

bool HasElement(std::string_view xml, const std::string& local) {
  return xml.find(":" + local) != std::string_view::npos || xml.find("<" + local) != std::string_view::npos;
}

std::string Base64Encode(const unsigned char* p, size_t n) {
  static const char* d = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < n; i += 3) {
    uint32_t v = uint32_t{p[i]} << 16;
    if (i + 1 < n) v |= uint32_t{p[i + 1]} << 8;
    if (i + 2 < n) v |= p[i + 2];
    out += d[v >> 18];
    out += d[(v >> 12) & 63];
    out += i + 1 < n ? d[(v >> 6) & 63] : '=';
    out += i + 2 < n ? d[v & 63] : '=';
  }
  return out;
}

// Base64(SHA-1(nonce + created + password)), as WS-Security's username token profile says.
std::string Digest(const std::string& nonce, const std::string& created, const std::string& password) {
  const std::string all = nonce + created + password;
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(all.data(), all.size(), hash, &length, EVP_sha1(), nullptr) != 1) return {};
  return Base64Encode(hash, length);
}

const char* kEnvelope =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
    "xmlns:ter=\"http://www.onvif.org/ver10/error\"><env:Body>";

HttpAnswer Soap(int status, const std::string& body) {
  HttpAnswer a;
  a.status = status;
  a.content_type = "application/soap+xml; charset=utf-8";
  a.body = std::string(kEnvelope) + body + "</env:Body></env:Envelope>\n";
  return a;
}

HttpAnswer Fault(int status, const char* code, const char* subcode, const char* reason) {
  return Soap(status, std::string("<env:Fault><env:Code><env:Value>") + code + "</env:Value><env:Subcode><env:Value>" +
                          subcode + "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">" +
                          reason + "</env:Text></env:Reason></env:Fault>");
}

std::string Address(uint32_t host) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", host >> 24, (host >> 16) & 255, (host >> 8) & 255, host & 255);
  return buf;
}

int Prefix(uint32_t mask) {
  int n = 0;
  while (n < 32 && (mask & (0x80000000u >> n))) ++n;
  return n;
}

uint32_t MaskOf(int prefix) { return prefix <= 0 ? 0 : prefix >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix); }

}  // namespace

bool IsOnvifProbe(std::string_view d, std::string& message_id) {
  if (d.find("http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe<") == std::string_view::npos &&
      d.find("http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe ") == std::string_view::npos)
    return false;
  const std::string types = ElementText(d, "Types");
  if (!types.empty() && types.find("NetworkVideoTransmitter") == std::string::npos) return false;
  message_id = ElementText(d, "MessageID");
  return !message_id.empty();
}

std::string BuildProbeMatch(const SimCamera& c, const std::string& relates_to) {
  char uuid[64];
  std::snprintf(uuid, sizeof uuid, "urn:uuid:00000000-0000-4000-8000-%02x%02x%02x%02x%02x%02x", c.mac[0], c.mac[1],
                c.mac[2], c.mac[3], c.mac[4], c.mac[5]);
  std::string port;
  if (c.ListenPort() != 80) port = ':' + std::to_string(c.ListenPort());
  auto scope = [](const std::string& kind, const std::string& value) {
    std::string encoded;
    for (unsigned char ch : value) {
      if (ch <= ' ' || ch == '%' || ch >= 0x7F) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", ch);
        encoded += buf;
      } else {
        encoded += static_cast<char>(ch);
      }
    }
    return " onvif://www.onvif.org/" + kind + "/" + encoded;
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
         "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
         "xmlns:tdn=\"http://www.onvif.org/ver10/network/wsdl\"><SOAP-ENV:Header>"
         "<wsa:MessageID>uuid:" +
         std::string(uuid + 9) + "-" + Escape(relates_to.substr(relates_to.size() > 8 ? relates_to.size() - 8 : 0)) +
         "</wsa:MessageID><wsa:RelatesTo>" + Escape(relates_to) +
         "</wsa:RelatesTo><wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>"
         "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action>"
         "</SOAP-ENV:Header><SOAP-ENV:Body><d:ProbeMatches><d:ProbeMatch><wsa:EndpointReference><wsa:Address>" +
         std::string(uuid) +
         "</wsa:Address></wsa:EndpointReference><d:Types>tdn:NetworkVideoTransmitter</d:Types><d:Scopes>"
         "onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/Profile/Streaming" +
         Escape(scope("name", c.name) + scope("hardware", c.model) + scope("location", "lab")) +
         "</d:Scopes><d:XAddrs>" +
         (c.xaddrs.empty() ? "http://" + Address(c.has_claim ? c.claim : c.address) + port + kOnvifDevicePath
                           : Escape(c.xaddrs)) +
         "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch></d:ProbeMatches></SOAP-ENV:Body>"
         "</SOAP-ENV:Envelope>\n";
}

namespace {

constexpr int64_t kOnvifClockTolerance = 5;  // seconds

// The device's UTC time as GetSystemDateAndTime tells it, and its mode.
std::string SystemDateAndTime(std::time_t when, bool ntp) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  auto element = [](const char* name, int value) {
    return std::string("<tt:") + name + ">" + std::to_string(value) + "</tt:" + name + ">";
  };
  return std::string("<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>") +
         (ntp ? "NTP" : "Manual") +
         "</tt:DateTimeType>"
         "<tt:DaylightSavings>false</tt:DaylightSavings><tt:TimeZone><tt:TZ>UTC0</tt:TZ></tt:TimeZone>"
         "<tt:UTCDateTime><tt:Time>" +
         element("Hour", utc.tm_hour) + element("Minute", utc.tm_min) + element("Second", utc.tm_sec) +
         "</tt:Time><tt:Date>" + element("Year", utc.tm_year + 1900) + element("Month", utc.tm_mon + 1) +
         element("Day", utc.tm_mday) +
         "</tt:Date></tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>";
}

// A token's Created ("2026-12-16T12:00:00Z") within the tolerance of `now`.
bool CreatedNear(const std::string& created, std::time_t now) {
  std::tm utc{};
  const char* end = strptime(created.c_str(), "%Y-%m-%dT%H:%M:%S", &utc);
  if (!end || (*end != 'Z' && *end != '\0')) return false;
  const int64_t difference = static_cast<int64_t>(timegm(&utc)) - static_cast<int64_t>(now);
  return difference >= -kOnvifClockTolerance && difference <= kOnvifClockTolerance;
}

}  // namespace

// The media questions: where the media service is, its one profile, and its snapshot URI on
// the camera's own address. Without a picture (snapshot=none) there is no media service.
HttpAnswer AnswerOnvifMedia(const SimCamera& c, const std::string& body) {
  std::string base = "http://" + Address(c.address);
  if (c.ListenPort() != 80) base += ':' + std::to_string(c.ListenPort());
  const bool media = c.snapshot != SnapshotMode::kNone;
  const std::string xaddr = base + kOnvifMediaPath;
  if (HasElement(body, "GetCapabilities"))
    return Soap(200, "<tds:GetCapabilitiesResponse><tds:Capabilities>" +
                         (media ? "<tt:Media><tt:XAddr>" + xaddr + "</tt:XAddr></tt:Media>" : std::string()) +
                         "</tds:Capabilities></tds:GetCapabilitiesResponse>");
  if (HasElement(body, "GetServices"))
    return Soap(200,
                "<tds:GetServicesResponse><tds:Service><tds:Namespace>http://www.onvif.org/ver10/device/wsdl"
                "</tds:Namespace><tds:XAddr>" +
                    base + kOnvifDevicePath + "</tds:XAddr></tds:Service>" +
                    (media ? "<tds:Service><tds:Namespace>http://www.onvif.org/ver10/media/wsdl</tds:Namespace>"
                             "<tds:XAddr>" +
                                 xaddr + "</tds:XAddr></tds:Service>"
                           : std::string()) +
                    "</tds:GetServicesResponse>");
  if (!media) return Fault(400, "env:Receiver", "ter:ActionNotSupported", "No media service");
  const char* trt = " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"";
  if (HasElement(body, "GetProfiles"))
    return Soap(200, std::string("<trt:GetProfilesResponse") + trt +
                         "><trt:Profiles token=\"profile_1\" fixed=\"true\"><tt:Name>main</tt:Name></trt:Profiles>"
                         "</trt:GetProfilesResponse>");
  if (ElementText(body, "ProfileToken") != "profile_1")
    return Fault(400, "env:Sender", "ter:InvalidArgVal", "No such profile");
  return Soap(200, std::string("<trt:GetSnapshotUriResponse") + trt + "><trt:MediaUri><tt:Uri>" + base +
                       kOnvifSnapshotPath +
                       "</tt:Uri><tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false"
                       "</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri>"
                       "</trt:GetSnapshotUriResponse>");
}

HttpAnswer AnswerOnvifDevice(SimCamera& c, const SimCamera& original, const std::string& body, const std::string& user,
                             const std::string& password, std::string& auth) {
  // The device's own clock; its time is told to anyone (a client needs it before it can
  // make a token this device takes).
  const std::time_t device_now = std::time(nullptr) + static_cast<std::time_t>(c.onvif_clock_s);
  if (HasElement(body, "GetSystemDateAndTime")) {
    auth = "none";
    return Soap(200, SystemDateAndTime(device_now, c.time_ntp));
  }
  const std::string given_user = ElementText(body, "Username");
  const std::string given_digest = ElementText(body, "Password");
  const std::string nonce_text = ElementText(body, "Nonce");
  const std::string created = ElementText(body, "Created");
  auth = given_user.empty() ? "none" : "bad";
  std::string nonce;
  if (!given_user.empty() && DecodeBase64(nonce_text, nonce) && given_user == user &&
      given_digest == Digest(nonce, created, password))
    auth = c.has_onvif_clock && !CreatedNear(created, device_now) ? "clock" : "ok";
  if (auth != "ok") return Fault(400, "env:Sender", "ter:NotAuthorized", "Sender not Authorized");

  if (HasElement(body, "SetSystemDateAndTime")) {
    const std::string type = ElementText(body, "DateTimeType");
    if (type != "Manual" && type != "NTP") return Fault(400, "env:Sender", "ter:InvalidArgVal", "Bad DateTimeType");
    if (c.time_set == SimCamera::TimeSet::kRefuse)
      return Fault(400, "env:Receiver", "ter:ActionNotSupported", "The clock cannot be set");
    std::tm utc{};
    if (type == "Manual") {
      auto field = [&](const char* name) { return std::atoi(ElementText(body, name).c_str()); };
      utc.tm_year = field("Year") - 1900;
      utc.tm_mon = field("Month") - 1;
      utc.tm_mday = field("Day");
      utc.tm_hour = field("Hour");
      utc.tm_min = field("Minute");
      utc.tm_sec = field("Second");
      if (utc.tm_year < 70 || utc.tm_mon < 0 || utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31)
        return Fault(400, "env:Sender", "ter:InvalidArgVal", "Bad UTCDateTime");
    }
    if (c.time_set == SimCamera::TimeSet::kSettable) {
      c.time_ntp = type == "NTP";
      if (type == "Manual") c.onvif_clock_s = static_cast<int64_t>(timegm(&utc)) - std::time(nullptr);
    }
    return Soap(200, "<tds:SetSystemDateAndTimeResponse/>");
  }
  if (HasElement(body, "SetNTP")) {
    if (c.time_set == SimCamera::TimeSet::kRefuse)
      return Fault(400, "env:Receiver", "ter:ActionNotSupported", "NTP cannot be set");
    std::vector<std::string> servers;
    for (size_t at = body.find("NTPManual>"); at != std::string::npos && servers.size() < 8;
         at = body.find("NTPManual>", at + 1)) {
      const size_t end = body.find("NTPManual>", at + 1);
      const std::string entry = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
      std::string name = ElementText(entry, "IPv4Address");
      if (name.empty()) name = ElementText(entry, "DNSname");
      if (!name.empty()) servers.push_back(name);
      if (end == std::string::npos) break;
      at = end;  // past the entry's closing tag
    }
    if (servers.empty()) return Fault(400, "env:Sender", "ter:InvalidArgVal", "No NTP server");
    if (c.time_set == SimCamera::TimeSet::kSettable) c.ntp_servers = servers;
    return Soap(200, "<tds:SetNTPResponse/>");
  }
  if (HasElement(body, "GetNTP")) {
    std::string list;
    for (const std::string& server : c.ntp_servers) {
      const bool address = server.find_first_not_of("0123456789.") == std::string::npos;
      list += address ? "<tt:NTPManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>" + Escape(server) +
                            "</tt:IPv4Address></tt:NTPManual>"
                      : "<tt:NTPManual><tt:Type>DNS</tt:Type><tt:DNSname>" + Escape(server) +
                            "</tt:DNSname></tt:NTPManual>";
    }
    return Soap(200, "<tds:GetNTPResponse><tds:NTPInformation><tt:FromDHCP>false</tt:FromDHCP>" + list +
                         "</tds:NTPInformation></tds:GetNTPResponse>");
  }
  if (HasElement(body, "GetDeviceInformation"))
    return Soap(200, "<tds:GetDeviceInformationResponse" + AttributeFlood(c.onvif_attr_bytes) +
                         "><tds:Manufacturer>Orvandel Lab</tds:Manufacturer>"
                         "<tds:Model>" +
                         Escape(c.model) + "</tds:Model><tds:FirmwareVersion>" + Escape(c.firmware) +
                         "</tds:FirmwareVersion><tds:SerialNumber>" + Escape(c.serial) +
                         "</tds:SerialNumber><tds:HardwareId>" + Escape(c.model) +
                         "</tds:HardwareId></tds:GetDeviceInformationResponse>");
  if (HasElement(body, "GetNetworkInterfaces")) {
    const bool dhcp = (c.flags & 2) != 0;
    const std::string address = "<tt:Address>" + Address(c.address) + "</tt:Address><tt:PrefixLength>" +
                                std::to_string(Prefix(c.mask)) + "</tt:PrefixLength>";
    return Soap(200,
                "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"eth0\"><tt:Enabled>true"
                "</tt:Enabled><tt:Info><tt:Name>eth0</tt:Name><tt:HwAddress>" +
                    MacText(c.mac) +
                    "</tt:HwAddress><tt:MTU>1500</tt:MTU></tt:Info><tt:IPv4><tt:Enabled>true</tt:Enabled>"
                    "<tt:Config>" +
                    (dhcp ? "<tt:FromDHCP>" + address + "</tt:FromDHCP>" : "<tt:Manual>" + address + "</tt:Manual>") +
                    "<tt:DHCP>" + (dhcp ? "true" : "false") +
                    "</tt:DHCP></tt:Config></tt:IPv4>"
                    "</tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>");
  }
  if (HasElement(body, "SystemReboot")) {
    HttpAnswer a = Soap(200,
                        "<tds:SystemRebootResponse><tds:Message>Rebooting in 5 seconds</tds:Message>"
                        "</tds:SystemRebootResponse>");
    a.restarts = true;
    return a;
  }
  if (HasElement(body, "SetSystemFactoryDefault")) {
    if (ElementText(body, "FactoryDefault") != "Hard" && ElementText(body, "FactoryDefault") != "Soft")
      return Fault(400, "env:Sender", "ter:InvalidArgVal", "Bad FactoryDefault");
    HttpAnswer a = Soap(200, "<tds:SetSystemFactoryDefaultResponse/>");
    a.settings_changed = c.address != original.address || c.flags != original.flags;
    a.restarts = true;
    c = original;
    return a;
  }
  if (HasElement(body, "SetNetworkInterfaces")) {
    if (ElementText(body, "DHCP") == "true") {
      c.flags = 2;
    } else {
      uint32_t address = 0;
      const int prefix = std::atoi(ElementText(body, "PrefixLength").c_str());
      if (!ParseAddress(ElementText(body, "Address"), address) || prefix < 1 || prefix > 32)
        return Fault(400, "env:Sender", "ter:InvalidArgVal", "Bad address");
      c.flags = 1;
      c.address = address;
      c.mask = MaskOf(prefix);
    }
    HttpAnswer a = Soap(200,
                        "<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>false</tds:RebootNeeded>"
                        "</tds:SetNetworkInterfacesResponse>");
    a.settings_changed = true;
    return a;
  }
  if (HasElement(body, "SetNetworkDefaultGateway")) {
    uint32_t gateway = 0;
    if (!ParseAddress(ElementText(body, "IPv4Address"), gateway))
      return Fault(400, "env:Sender", "ter:InvalidArgVal", "Bad gateway");
    c.gateway = gateway;
    return Soap(200, "<tds:SetNetworkDefaultGatewayResponse/>");
  }
  if (HasElement(body, "GetUsers"))
    return Soap(200, "<tds:GetUsersResponse><tds:User><tt:Username>" + Escape(user) +
                         "</tt:Username><tt:UserLevel>Administrator</tt:UserLevel></tds:User></tds:GetUsersResponse>");
  if (HasElement(body, "SetUser")) {
    // The account in the body, past the Security header's own Username and Password.
    const size_t at = body.find("SetUser");
    const std::string named = XmlUnescape(TagText(body, "Username", at));
    const std::string result = ApplyPasswordChange(c, user, named, XmlUnescape(TagText(body, "Password", at)));
    HttpAnswer a = result == "refused" ? Fault(400, "env:Sender", "ter:OperationProhibited", "Password refused")
                                       : Soap(200, "<tds:SetUserResponse/>");
    a.password_change = result;
    a.password_user = named;
    return a;
  }
  if (HasElement(body, "GetCapabilities") || HasElement(body, "GetServices") || HasElement(body, "GetProfiles") ||
      HasElement(body, "GetSnapshotUri"))
    return AnswerOnvifMedia(c, body);
  if (HasElement(body, "StartFirmwareUpgrade")) {
    std::string port;
    if (c.ListenPort() != 80) port = ':' + std::to_string(c.ListenPort());
    return Soap(200, "<tds:StartFirmwareUpgradeResponse><tds:UploadUri>http://" + Address(c.address) + port +
                         kOnvifFirmwarePath +
                         "</tds:UploadUri><tds:UploadDelay>PT0S</tds:UploadDelay>"
                         "<tds:ExpectedDownTime>PT60S</tds:ExpectedDownTime></tds:StartFirmwareUpgradeResponse>");
  }
  return Fault(400, "env:Receiver", "ter:ActionNotSupported", "Action not supported");
}

}  // namespace camsim
