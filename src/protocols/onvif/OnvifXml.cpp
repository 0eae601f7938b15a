#include "protocols/onvif/OnvifXml.h"

#include <arpa/inet.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>

#include "protocols/CameraTime.h"

namespace orv::onvif {
namespace {

void IgnoreMessage(void*, const char*, ...) {}

void SetUpLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // No parser message ever reaches the terminal: a camera's text is not ours to print.
    xmlSetGenericErrorFunc(nullptr, IgnoreMessage);
  });
}

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// The document, or null: too large, a DTD, or not well-formed XML.
Doc Parse(std::string_view xml, size_t limit) {
  if (xml.empty() || xml.size() > limit) return nullptr;
  // A DOCTYPE anywhere is refused before libxml2 sees it (SOAP messages carry none).
  if (xml.find("<!DOCTYPE") != std::string_view::npos || xml.find("<!ENTITY") != std::string_view::npos) return nullptr;
  if (!WithinAttributeBudget(xml)) return nullptr;
  SetUpLibxml();
  // NONET: no fetching of anything; no NOENT: entities are never substituted; no DTD
  // loading or validation; NOERROR/NOWARNING: no output.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  Doc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "camera.xml", nullptr, options));
  if (!doc || doc->intSubset || doc->extSubset || !xmlDocGetRootElement(doc.get())) return nullptr;
  return doc;
}

bool Is(const xmlNode* node, const char* ns, const char* local) {
  return node && node->type == XML_ELEMENT_NODE && node->name &&
         std::strcmp(reinterpret_cast<const char*>(node->name), local) == 0 &&
         (ns == nullptr ||
          (node->ns && node->ns->href && std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0));
}

const xmlNode* Child(const xmlNode* parent, const char* ns, const char* local) {
  if (!parent) return nullptr;
  for (const xmlNode* n = parent->children; n; n = n->next)
    if (Is(n, ns, local)) return n;
  return nullptr;
}

// The element's text (its text children), trimmed and cut at kMaxFieldBytes.
std::string Text(const xmlNode* node) {
  std::string out;
  if (!node) return out;
  for (const xmlNode* n = node->children; n && out.size() <= kMaxFieldBytes; n = n->next)
    if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
      out += reinterpret_cast<const char*>(n->content);
  const size_t first = out.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  out = out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
  if (out.size() > kMaxFieldBytes) out.resize(kMaxFieldBytes);
  return out;
}

std::vector<std::string> Words(const std::string& text, size_t max) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < text.size() && words.size() < max) {
    const size_t start = text.find_first_not_of(" \t\r\n", pos);
    if (start == std::string::npos) break;
    const size_t end = text.find_first_of(" \t\r\n", start);
    words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    pos = end == std::string::npos ? text.size() : end;
  }
  return words;
}

const xmlNode* Body(const xmlDoc* doc) {
  const xmlNode* envelope = xmlDocGetRootElement(const_cast<xmlDoc*>(doc));
  if (!Is(envelope, kNsSoap12, "Envelope")) return nullptr;
  return Child(envelope, kNsSoap12, "Body");
}

// True when the QName `qname`, resolved at `node`, is {ns}local.
bool IsQName(const xmlNode* node, const std::string& qname, const char* ns, const char* local) {
  const size_t colon = qname.find(':');
  const std::string name = colon == std::string::npos ? qname : qname.substr(colon + 1);
  if (name != local) return false;
  const std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
  const xmlNs* bound = xmlSearchNs(node->doc, const_cast<xmlNode*>(node),
                                   prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str()));
  return bound && bound->href && std::strcmp(reinterpret_cast<const char*>(bound->href), ns) == 0;
}

SoapResult Fault(const xmlNode* body, SoapFault* fault) {
  const xmlNode* f = Child(body, kNsSoap12, "Fault");
  if (!f) return SoapResult::kMalformed;
  if (fault) {
    const xmlNode* code = Child(f, kNsSoap12, "Code");
    fault->code = Text(Child(code, kNsSoap12, "Value"));
    fault->subcode = Text(Child(Child(code, kNsSoap12, "Subcode"), kNsSoap12, "Value"));
    fault->reason = Text(Child(Child(f, kNsSoap12, "Reason"), kNsSoap12, "Text"));
  }
  return SoapResult::kFault;
}

// The body's element `name` of namespace `ns`, or the fault.
const xmlNode* ResponseIn(const xmlDoc* doc, const char* ns, const char* name, SoapResult& result, SoapFault* fault) {
  const xmlNode* body = doc ? Body(doc) : nullptr;
  if (!body) {
    result = SoapResult::kMalformed;
    return nullptr;
  }
  const xmlNode* response = Child(body, ns, name);
  result = response ? SoapResult::kOk : Fault(body, fault);
  return response;
}

// The response element `name` of the device namespace in the body, or the fault.
const xmlNode* Response(const xmlDoc* doc, const char* name, SoapResult& result, SoapFault* fault) {
  return ResponseIn(doc, kNsDeviceWsdl, name, result, fault);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Skips from `pos` past the first `end`; npos when it never comes.
size_t SkipPast(std::string_view xml, size_t pos, std::string_view end) {
  const size_t found = xml.find(end, pos);
  return found == std::string_view::npos ? found : found + end.size();
}

}  // namespace

bool WithinAttributeBudget(std::string_view xml) {
  size_t total = 0;
  size_t pos = 0;
  const size_t n = xml.size();
  while ((pos = xml.find('<', pos)) != std::string_view::npos) {
    const std::string_view rest = xml.substr(pos);
    if (rest.rfind("<!--", 0) == 0) {
      pos = SkipPast(xml, pos + 4, "-->");
    } else if (rest.rfind("<![CDATA[", 0) == 0) {
      pos = SkipPast(xml, pos + 9, "]]>");
    } else if (rest.rfind("<?", 0) == 0) {
      pos = SkipPast(xml, pos + 2, "?>");
    } else if (rest.rfind("</", 0) == 0 || rest.rfind("<!", 0) == 0) {
      pos = SkipPast(xml, pos + 2, ">");
    } else {
      // A start tag: every attribute (and namespace declaration) has its '=' outside quotes.
      size_t count = 0;
      char quote = 0;
      ++pos;
      for (; pos < n; ++pos) {
        const char c = xml[pos];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=') {
          if (++count > kMaxAttributesPerElement || total + count > kMaxAttributes) return false;
        } else if (c == '>') {
          break;
        }
      }
      total += count;
      if (pos < n) ++pos;
    }
    if (pos == std::string_view::npos || pos >= n) break;
  }
  return true;
}

std::optional<DeviceAddress> ParseDeviceAddress(std::string_view url) {
  static constexpr std::string_view kScheme = "http://";
  static constexpr std::string_view kTlsScheme = "https://";
  const bool tls = url.rfind(kTlsScheme, 0) == 0;
  if (url.size() > 1024 || (!tls && url.rfind(kScheme, 0) != 0)) return std::nullopt;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return std::nullopt;
  const size_t start = tls ? kTlsScheme.size() : kScheme.size();
  const size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const std::string_view authority = url.substr(start, end - start);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  const size_t colon = authority.find(':');
  DeviceAddress out;
  out.tls = tls;
  if (tls) out.port = 443;
  out.host = std::string(authority.substr(0, colon));
  in_addr a{};
  if (out.host.empty() || out.host.size() > 15 || inet_pton(AF_INET, out.host.c_str(), &a) != 1) return std::nullopt;
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    int p = 0;
    for (char c : digits) p = p * 10 + (c - '0');
    if (p < 1 || p > 65535) return std::nullopt;
    out.port = p;
  }
  out.authority = std::string(authority);
  // The request target: path and query, never the fragment.
  std::string_view target = url.substr(end);
  target = target.substr(0, std::min(target.find('#'), target.size()));
  out.target = target.empty() || target[0] != '/' ? "/" + std::string(target) : std::string(target);
  return out;
}

std::optional<DeviceAddress> ParseCameraUri(std::string_view uri, std::string_view camera_host) {
  for (char c : uri)
    if (static_cast<unsigned char>(c) >= 0x7F) return std::nullopt;
  std::optional<DeviceAddress> address = ParseDeviceAddress(uri);
  if (!address || camera_host.empty() || address->host != camera_host) return std::nullopt;
  return address;
}

bool SplitDeviceUrl(const std::string& url, std::string& host, int& port) {
  const std::optional<DeviceAddress> address = ParseDeviceAddress(url);
  if (!address) return false;
  host = address->host;
  port = address->port;
  return true;
}

std::string DeviceUrlAt(const std::string& url, const std::string& host) {
  std::string old_host;
  int port = 0;
  if (!SplitDeviceUrl(url, old_host, port)) return url;
  const size_t start = url.rfind("https://", 0) == 0 ? 8 : 7;
  return url.substr(0, start) + host + url.substr(start + old_host.size());
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::vector<ProbeMatch>> ParseProbeMatches(std::string_view xml, std::string_view message_id,
                                                         size_t* dropped) {
  if (dropped) *dropped = 0;
  const Doc doc = Parse(xml, kMaxProbeMatchBytes);
  if (!doc) return std::nullopt;
  const xmlNode* envelope = xmlDocGetRootElement(doc.get());
  const xmlNode* body = Body(doc.get());
  if (!body) return std::nullopt;
  const xmlNode* header = Child(envelope, kNsSoap12, "Header");
  const std::string action = Text(Child(header, kNsAddressing, "Action"));
  if (!action.empty() && action != std::string(kNsDiscovery) + "/ProbeMatches") return std::nullopt;
  const xmlNode* relates = Child(header, kNsAddressing, "RelatesTo");
  if (relates && Text(relates) != message_id) return std::nullopt;
  const xmlNode* matches = Child(body, kNsDiscovery, "ProbeMatches");
  if (!matches) return std::nullopt;

  std::vector<ProbeMatch> result;
  size_t seen = 0;
  for (const xmlNode* m = matches->children; m; m = m->next) {
    if (!Is(m, kNsDiscovery, "ProbeMatch")) continue;
    if (++seen > kMaxProbeMatchesPerMessage) {
      if (dropped) ++*dropped;
      continue;
    }
    bool camera = false;
    const xmlNode* types = Child(m, kNsDiscovery, "Types");
    for (const std::string& type : Words(Text(types), 16))
      camera = camera || IsQName(types, type, kNsNetworkWsdl, "NetworkVideoTransmitter");
    if (!camera) continue;
    ProbeMatch match;
    match.endpoint = Text(Child(Child(m, kNsAddressing, "EndpointReference"), kNsAddressing, "Address"));
    for (const std::string& x : Words(Text(Child(m, kNsDiscovery, "XAddrs")), 8))
      if (x.rfind("http://", 0) == 0 || x.rfind("https://", 0) == 0) match.xaddrs.push_back(x);
    for (const std::string& scope : Words(Text(Child(m, kNsDiscovery, "Scopes")), 64)) {
      static const std::string kPrefix = "onvif://www.onvif.org/";
      if (scope.rfind(kPrefix, 0) != 0) continue;
      const std::string rest = scope.substr(kPrefix.size());
      if (rest.rfind("name/", 0) == 0 && match.name.empty()) match.name = PercentDecode(rest.substr(5));
      if (rest.rfind("hardware/", 0) == 0 && match.hardware.empty()) match.hardware = PercentDecode(rest.substr(9));
      if (rest.rfind("location/", 0) == 0 && match.location.empty()) match.location = PercentDecode(rest.substr(9));
    }
    if (match.endpoint.empty() && match.xaddrs.empty()) continue;
    result.push_back(std::move(match));
  }
  return result;
}

SoapResult ParseDeviceInformation(std::string_view xml, DeviceInformation& out, SoapFault* fault) {
  const Doc doc = Parse(xml, kMaxSoapResponseBytes);
  SoapResult result = SoapResult::kMalformed;
  const xmlNode* r = Response(doc.get(), "GetDeviceInformationResponse", result, fault);
  if (!r) return result;
  out.manufacturer = Text(Child(r, kNsDeviceWsdl, "Manufacturer"));
  out.model = Text(Child(r, kNsDeviceWsdl, "Model"));
  out.firmware_version = Text(Child(r, kNsDeviceWsdl, "FirmwareVersion"));
  out.serial_number = Text(Child(r, kNsDeviceWsdl, "SerialNumber"));
  out.hardware_id = Text(Child(r, kNsDeviceWsdl, "HardwareId"));
  return SoapResult::kOk;
}

SoapResult ParseNetworkInterfaces(std::string_view xml, NetworkInterface& out, SoapFault* fault) {
  const Doc doc = Parse(xml, kMaxSoapResponseBytes);
  SoapResult result = SoapResult::kMalformed;
  const xmlNode* r = Response(doc.get(), "GetNetworkInterfacesResponse", result, fault);
  if (!r) return result;
  for (const xmlNode* i = r->children; i; i = i->next) {
    if (!Is(i, kNsDeviceWsdl, "NetworkInterfaces")) continue;
    if (Text(Child(i, kNsSchema, "Enabled")) == "false") continue;
    const xmlChar* token = xmlGetNoNsProp(const_cast<xmlNode*>(i), reinterpret_cast<const xmlChar*>("token"));
    if (token) {
      out.token = std::string(reinterpret_cast<const char*>(token)).substr(0, kMaxFieldBytes);
      xmlFree(const_cast<xmlChar*>(token));
    }
    out.mac = Text(Child(Child(i, kNsSchema, "Info"), kNsSchema, "HwAddress"));
    const xmlNode* config = Child(Child(i, kNsSchema, "IPv4"), kNsSchema, "Config");
    out.dhcp = Text(Child(config, kNsSchema, "DHCP")) == "true";
    const xmlNode* address = Child(config, kNsSchema, out.dhcp ? "FromDHCP" : "Manual");
    if (!address) address = Child(config, kNsSchema, "Manual");
    out.address = Text(Child(address, kNsSchema, "Address"));
    const std::string prefix = Text(Child(address, kNsSchema, "PrefixLength"));
    out.prefix = prefix.size() <= 2 && !prefix.empty() && prefix.find_first_not_of("0123456789") == std::string::npos
                     ? std::stoi(prefix)
                     : 0;
    if (out.prefix > 32) out.prefix = 0;
    return SoapResult::kOk;
  }
  return SoapResult::kMalformed;
}

SoapResult ParseSystemDateAndTime(std::string_view xml, int64_t& utc_seconds, SoapFault* fault) {
  const Doc doc = Parse(xml, kMaxSoapResponseBytes);
  SoapResult result = SoapResult::kMalformed;
  const xmlNode* r = Response(doc.get(), "GetSystemDateAndTimeResponse", result, fault);
  if (!r) return result;
  const xmlNode* utc = Child(Child(r, kNsDeviceWsdl, "SystemDateAndTime"), kNsSchema, "UTCDateTime");
  const xmlNode* date = Child(utc, kNsSchema, "Date");
  const xmlNode* time = Child(utc, kNsSchema, "Time");
  auto number = [](const xmlNode* node, int low, int high, int& out) {
    const std::string text = Text(node);
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(text);
    return out >= low && out <= high;
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!number(Child(date, kNsSchema, "Year"), 1970, 9999, year) ||
      !number(Child(date, kNsSchema, "Month"), 1, 12, month) || !number(Child(date, kNsSchema, "Day"), 1, 31, day) ||
      !number(Child(time, kNsSchema, "Hour"), 0, 23, hour) ||
      !number(Child(time, kNsSchema, "Minute"), 0, 59, minute) ||
      !number(Child(time, kNsSchema, "Second"), 0, 60, second))
    return SoapResult::kMalformed;
  // Read as UTC, no time zone of ours; a day past the month's end is no date.
  const std::optional<int64_t> seconds = UtcFromFields(year, month, day, hour, minute, second);
  if (!seconds) return SoapResult::kMalformed;
  utc_seconds = *seconds;
  return SoapResult::kOk;
}

SoapResult ParseDateTimeSettings(std::string_view xml, DateTimeSettings& out, SoapFault* fault) {
  out = DateTimeSettings{};
  int64_t utc = 0;
  const SoapResult time = ParseSystemDateAndTime(xml, utc, fault);
  if (time == SoapResult::kFault) return time;
  if (time == SoapResult::kOk) out.utc_s = utc;
  const Doc doc = Parse(xml, kMaxSoapResponseBytes);
  SoapResult result = SoapResult::kMalformed;
  const xmlNode* r = Response(doc.get(), "GetSystemDateAndTimeResponse", result, fault);
  if (!r) return result;
  const xmlNode* settings = Child(r, kNsDeviceWsdl, "SystemDateAndTime");
  if (!settings) return SoapResult::kMalformed;
  out.type = Text(Child(settings, kNsSchema, "DateTimeType"));
  if (out.type.size() > 16) out.type.resize(16);
  out.daylight_savings = Text(Child(settings, kNsSchema, "DaylightSavings")) == "true";
  return SoapResult::kOk;
}

SoapResult ParseNtp(std::string_view xml, std::vector<std::string>& servers, bool& from_dhcp, SoapFault* fault) {
  servers.clear();
  from_dhcp = false;
  const Doc doc = Parse(xml, kMaxSoapResponseBytes);
  SoapResult result = SoapResult::kMalformed;
  const xmlNode* r = Response(doc.get(), "GetNTPResponse", result, fault);
  if (!r) return result;
  const xmlNode* info = Child(r, kNsDeviceWsdl, "NTPInformation");
  if (!info) return SoapResult::kMalformed;
  from_dhcp = Text(Child(info, kNsSchema, "FromDHCP")) == "true";
  for (const char* list : {"NTPManual", "NTPFromDHCP"}) {
    if (!servers.empty()) break;
    for (const xmlNode* n = info->children; n && servers.size() < 8; n = n->next) {
      if (!Is(n, kNsSchema, list)) continue;
      std::string name = Text(Child(n, kNsSchema, "IPv4Address"));
      if (name.empty()) name = Text(Child(n, kNsSchema, "DNSname"));
      if (name.size() > 253) name.resize(253);
      if (!name.empty()) servers.push_back(std::move(name));
    }
  }
  return SoapResult::kOk;
}

SoapResult ParseSimpleResponse(std::string_view xml, std::string_view response_name, std::string* message,
                               SoapFault* fault) {
  const Doc doc = Parse(xml, kMaxSoapResponseBytes);
  SoapResult result = SoapResult::kMalformed;
  const std::string name(response_name);
  const xmlNode* r = Response(doc.get(), name.c_str(), result, fault);
  if (!r) return result;
  if (message) {
    message->clear();
    for (const xmlNode* n = r->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE) {
        *message = Text(n);
        break;
      }
  }
  return SoapResult::kOk;
}

SoapResult ParseUsers(std::string_view xml, std::vector<OnvifUser>& users, SoapFault* fault) {
  users.clear();
  const Doc doc = Parse(xml, kMaxSoapResponseBytes);
  SoapResult result = SoapResult::kMalformed;
  const xmlNode* r = Response(doc.get(), "GetUsersResponse", result, fault);
  if (!r) return result;
  for (const xmlNode* u = r->children; u; u = u->next) {
    if (!Is(u, kNsDeviceWsdl, "User")) continue;
    OnvifUser user{Text(Child(u, kNsSchema, "Username")), Text(Child(u, kNsSchema, "UserLevel"))};
    if (user.user_name.empty() || user.level.empty() || users.size() >= kMaxOnvifUsers) {
      users.clear();
      return SoapResult::kMalformed;
    }
    users.push_back(std::move(user));
  }
  return SoapResult::kOk;
}

SoapResult ParseFirmwareUpgrade(std::string_view xml, std::string& upload_uri, SoapFault* fault) {
  const Doc doc = Parse(xml, kMaxSoapResponseBytes);
  SoapResult result = SoapResult::kMalformed;
  const xmlNode* r = Response(doc.get(), "StartFirmwareUpgradeResponse", result, fault);
  if (!r) return result;
  upload_uri = Text(Child(r, kNsDeviceWsdl, "UploadUri"));
  return upload_uri.empty() ? SoapResult::kMalformed : SoapResult::kOk;
}

SoapResult ParseMediaAddress(std::string_view xml, std::string& xaddr, SoapFault* fault) {
  xaddr.clear();
  const Doc doc = Parse(xml, kMaxSoapResponseBytes);
  const xmlNode* body = doc ? Body(doc.get()) : nullptr;
  if (!body) return SoapResult::kMalformed;
  if (const xmlNode* r = Child(body, kNsDeviceWsdl, "GetCapabilitiesResponse")) {
    xaddr = Text(Child(Child(Child(r, kNsDeviceWsdl, "Capabilities"), kNsSchema, "Media"), kNsSchema, "XAddr"));
    return SoapResult::kOk;
  }
  if (const xmlNode* r = Child(body, kNsDeviceWsdl, "GetServicesResponse")) {
    for (const xmlNode* n = r->children; n; n = n->next)
      if (Is(n, kNsDeviceWsdl, "Service") && Text(Child(n, kNsDeviceWsdl, "Namespace")) == kNsMediaWsdl) {
        xaddr = Text(Child(n, kNsDeviceWsdl, "XAddr"));
        break;
      }
    return SoapResult::kOk;
  }
  return Fault(body, fault);
}

SoapResult ParseProfiles(std::string_view xml, std::vector<std::string>& tokens, SoapFault* fault) {
  tokens.clear();
  const Doc doc = Parse(xml, kMaxSoapResponseBytes);
  SoapResult result = SoapResult::kMalformed;
  const xmlNode* r = ResponseIn(doc.get(), kNsMediaWsdl, "GetProfilesResponse", result, fault);
  if (!r) return result;
  for (const xmlNode* n = r->children; n && tokens.size() < kMaxMediaProfiles; n = n->next) {
    if (!Is(n, kNsMediaWsdl, "Profiles")) continue;
    xmlChar* token = xmlGetNoNsProp(const_cast<xmlNode*>(n), reinterpret_cast<const xmlChar*>("token"));
    if (!token) continue;
    std::string text(reinterpret_cast<const char*>(token));
    xmlFree(token);
    if (!text.empty() && text.size() <= kMaxFieldBytes) tokens.push_back(std::move(text));
  }
  return SoapResult::kOk;
}

SoapResult ParseSnapshotUri(std::string_view xml, std::string& uri, SoapFault* fault) {
  uri.clear();
  const Doc doc = Parse(xml, kMaxSoapResponseBytes);
  SoapResult result = SoapResult::kMalformed;
  const xmlNode* r = ResponseIn(doc.get(), kNsMediaWsdl, "GetSnapshotUriResponse", result, fault);
  if (!r) return result;
  uri = Text(Child(Child(r, kNsMediaWsdl, "MediaUri"), kNsSchema, "Uri"));
  return uri.empty() ? SoapResult::kMalformed : SoapResult::kOk;
}

}  // namespace orv::onvif
