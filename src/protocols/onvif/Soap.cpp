#include "protocols/onvif/Soap.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <ctime>

#include "protocols/CameraTime.h"

namespace orv::onvif {
namespace {

constexpr const char* kEnvelopeHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
    " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
    " xmlns:tt=\"http://www.onvif.org/ver10/schema\">";

std::string SecurityHeader(const UsernameToken* token) {
  if (!token) return "<s:Header/>";
  return "<s:Header><wsse:Security s:mustUnderstand=\"1\""
         " xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\""
         " xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
         "<wsse:UsernameToken><wsse:Username>" +
         XmlEscape(token->user) +
         "</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
         XmlEscape(token->digest) +
         "</wsse:Password><wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">" +
         XmlEscape(Base64(token->nonce)) + "</wsse:Nonce><wsu:Created>" + XmlEscape(token->created) +
         "</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>";
}

std::string Envelope(const UsernameToken* token, const std::string& body) {
  return std::string(kEnvelopeHead) + SecurityHeader(token) + "<s:Body>" + body + "</s:Body></s:Envelope>";
}

std::string RandomBytes(size_t n) {
  std::string bytes(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1) return {};
  return bytes;
}

}  // namespace

std::string Base64(std::string_view bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (uint32_t{static_cast<uint8_t>(bytes[i])} << 16) |
                       (uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8) | static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16;
    if (i + 1 < bytes.size()) v |= uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string NewMessageId() {
  std::string b = RandomBytes(16);
  if (b.size() != 16) b.assign(16, '\0');
  b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
  char text[64];
  const auto* u = reinterpret_cast<const unsigned char*>(b.data());
  std::snprintf(text, sizeof text, "uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u[0],
                u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14], u[15]);
  return text;
}

std::string BuildProbe(std::string_view message_id) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
         " xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
         " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\""
         " xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
         "<s:Header><a:Action s:mustUnderstand=\"1\">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>"
         "<a:MessageID>" +
         XmlEscape(message_id) +
         "</a:MessageID><a:ReplyTo><a:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous"
         "</a:Address></a:ReplyTo><a:To s:mustUnderstand=\"1\">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
         "</s:Header><s:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types></d:Probe></s:Body>"
         "</s:Envelope>";
}

std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password) {
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx, nonce.data(), nonce.size()) == 1 &&
                  EVP_DigestUpdate(ctx, created.data(), created.size()) == 1 &&
                  EVP_DigestUpdate(ctx, password.data(), password.size()) == 1 &&
                  EVP_DigestFinal_ex(ctx, hash, &length) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) return {};
  return Base64(std::string_view(reinterpret_cast<const char*>(hash), length));
}

std::string CreatedAt(int64_t offset_s) {
  const std::time_t now = std::time(nullptr) + static_cast<std::time_t>(offset_s);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

UsernameToken MakeUsernameToken(std::string_view user, std::string_view password, std::string nonce,
                                std::string created) {
  UsernameToken token;
  token.user = std::string(user);
  token.nonce = nonce.empty() ? RandomBytes(16) : std::move(nonce);
  if (created.empty()) created = CreatedAt(0);
  token.created = std::move(created);
  token.digest = PasswordDigest(token.nonce, token.created, password);
  return token;
}

std::string BuildGetSystemDateAndTime() { return Envelope(nullptr, "<tds:GetSystemDateAndTime/>"); }
std::string BuildGetDeviceInformation(const UsernameToken* token) {
  return Envelope(token, "<tds:GetDeviceInformation/>");
}
std::string BuildGetNetworkInterfaces(const UsernameToken* token) {
  return Envelope(token, "<tds:GetNetworkInterfaces/>");
}
std::string BuildSystemReboot(const UsernameToken* token) { return Envelope(token, "<tds:SystemReboot/>"); }
std::string BuildSetSystemFactoryDefaultHard(const UsernameToken* token) {
  return Envelope(token,
                  "<tds:SetSystemFactoryDefault><tds:FactoryDefault>Hard</tds:FactoryDefault>"
                  "</tds:SetSystemFactoryDefault>");
}
std::string BuildStartFirmwareUpgrade(const UsernameToken* token) {
  return Envelope(token, "<tds:StartFirmwareUpgrade/>");
}
std::string BuildSetNetworkInterfaces(const UsernameToken* token, std::string_view interface_token, bool dhcp,
                                      std::string_view address, int prefix) {
  std::string ipv4 = "<tt:Enabled>true</tt:Enabled>";
  if (dhcp)
    ipv4 += "<tt:DHCP>true</tt:DHCP>";
  else
    ipv4 += "<tt:Manual><tt:Address>" + XmlEscape(address) + "</tt:Address><tt:PrefixLength>" +
            std::to_string(prefix < 0    ? 0
                           : prefix > 32 ? 32
                                         : prefix) +
            "</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP>";
  return Envelope(token, "<tds:SetNetworkInterfaces><tds:InterfaceToken>" + XmlEscape(interface_token) +
                             "</tds:InterfaceToken><tds:NetworkInterface><tt:Enabled>true</tt:Enabled><tt:IPv4>" +
                             ipv4 + "</tt:IPv4></tds:NetworkInterface></tds:SetNetworkInterfaces>");
}
std::string BuildSetNetworkDefaultGateway(const UsernameToken* token, std::string_view gateway) {
  return Envelope(token, "<tds:SetNetworkDefaultGateway><tds:IPv4Address>" + XmlEscape(gateway) +
                             "</tds:IPv4Address></tds:SetNetworkDefaultGateway>");
}

std::string BuildGetUsers(const UsernameToken* token) { return Envelope(token, "<tds:GetUsers/>"); }
std::string BuildSetUser(const UsernameToken* token, std::string_view user, std::string_view password,
                         std::string_view level) {
  return Envelope(token, "<tds:SetUser><tds:User><tt:Username>" + XmlEscape(user) + "</tt:Username><tt:Password>" +
                             XmlEscape(password) + "</tt:Password><tt:UserLevel>" + XmlEscape(level) +
                             "</tt:UserLevel></tds:User></tds:SetUser>");
}
std::string BuildSetSystemDateAndTime(const UsernameToken* token, bool ntp, bool daylight_savings, int64_t utc_s) {
  std::string body = std::string("<tds:SetSystemDateAndTime><tds:DateTimeType>") + (ntp ? "NTP" : "Manual") +
                     "</tds:DateTimeType><tds:DaylightSavings>" + (daylight_savings ? "true" : "false") +
                     "</tds:DaylightSavings>";
  if (!ntp) {
    const auto t = static_cast<std::time_t>(utc_s);
    std::tm utc{};
    gmtime_r(&t, &utc);
    auto element = [](const char* name, int value) {
      return std::string("<tt:") + name + ">" + std::to_string(value) + "</tt:" + name + ">";
    };
    body += "<tds:UTCDateTime><tt:Date>" + element("Year", utc.tm_year + 1900) + element("Month", utc.tm_mon + 1) +
            element("Day", utc.tm_mday) + "</tt:Date><tt:Time>" + element("Hour", utc.tm_hour) +
            element("Minute", utc.tm_min) + element("Second", utc.tm_sec) + "</tt:Time></tds:UTCDateTime>";
  }
  return Envelope(token, body + "</tds:SetSystemDateAndTime>");
}
std::string BuildSetNtp(const UsernameToken* token, const std::vector<std::string>& servers) {
  std::string body = "<tds:SetNTP><tds:FromDHCP>false</tds:FromDHCP>";
  for (const std::string& server : servers)
    body += IsDottedIpv4(server) ? "<tds:NTPManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>" + XmlEscape(server) +
                                       "</tt:IPv4Address></tds:NTPManual>"
                                 : "<tds:NTPManual><tt:Type>DNS</tt:Type><tt:DNSname>" + XmlEscape(server) +
                                       "</tt:DNSname></tds:NTPManual>";
  return Envelope(token, body + "</tds:SetNTP>");
}
std::string BuildGetNtp(const UsernameToken* token) { return Envelope(token, "<tds:GetNTP/>"); }

std::string BuildGetMediaCapabilities(const UsernameToken* token) {
  return Envelope(token, "<tds:GetCapabilities><tds:Category>Media</tds:Category></tds:GetCapabilities>");
}

std::string BuildGetServices(const UsernameToken* token) {
  return Envelope(token, "<tds:GetServices><tds:IncludeCapability>false</tds:IncludeCapability></tds:GetServices>");
}

namespace {
constexpr const char* kMediaNamespace = " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"";
}  // namespace

std::string BuildGetProfiles(const UsernameToken* token) {
  return Envelope(token, std::string("<trt:GetProfiles") + kMediaNamespace + "/>");
}

std::string BuildGetSnapshotUri(const UsernameToken* token, std::string_view profile_token) {
  return Envelope(token, std::string("<trt:GetSnapshotUri") + kMediaNamespace + "><trt:ProfileToken>" +
                             XmlEscape(profile_token) + "</trt:ProfileToken></trt:GetSnapshotUri>");
}

}  // namespace orv::onvif
