#pragma once
// Reading what ONVIF devices send: WS-Discovery ProbeMatches datagrams and the device
// service's SOAP responses. Every byte of them is untrusted: the text is parsed by libxml2
// with network access off, no DTD accepted (SOAP forbids one, and it is where entity tricks
// live), entities never expanded, and its size bounded before parsing. Values are read by
// element namespace and local name, never by position or prefix.
//
// What reaches libxml2 is bounded in cost as well as size: its duplicate-attribute check
// compares every attribute of an element with every other, so a megabyte of distinct
// attributes costs half a minute of CPU. A streaming pre-scan (one pass, no allocation)
// counts the attributes (namespace declarations included) of each start tag and of the whole
// text and refuses the text past kMaxAttributesPerElement or kMaxAttributes; with the size
// caps of each kind of answer, a parse stays within a few milliseconds.
//
// Thread-safe: every call parses its own document (libxml2 is set up once, on first use).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::onvif {

// A ProbeMatches datagram and a device-service answer are a few KiB; a camera's largest
// (GetNetworkInterfaces of several interfaces) stays well under 64 KiB.
inline constexpr size_t kMaxProbeMatchBytes = 65536;
inline constexpr size_t kMaxSoapResponseBytes = 64 * 1024;
inline constexpr size_t kMaxAttributesPerElement = 128;  // an Envelope declares a few dozen namespaces
inline constexpr size_t kMaxAttributes = 2048;
// The ProbeMatch entries of one ProbeMatches message that are read; the rest are dropped.
inline constexpr size_t kMaxProbeMatchesPerMessage = 16;
inline constexpr size_t kMaxFieldBytes = 1024;  // longer values are cut

inline constexpr const char* kNsSoap12 = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* kNsAddressing = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
inline constexpr const char* kNsDiscovery = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
inline constexpr const char* kNsNetworkWsdl = "http://www.onvif.org/ver10/network/wsdl";
inline constexpr const char* kNsDeviceWsdl = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr const char* kNsSchema = "http://www.onvif.org/ver10/schema";
inline constexpr const char* kNsMediaWsdl = "http://www.onvif.org/ver10/media/wsdl";

struct ProbeMatch {
  std::string endpoint;             // wsa:EndpointReference/wsa:Address, e.g. urn:uuid:...
  std::vector<std::string> xaddrs;  // device service addresses (http URLs), at most 8
  std::string name;                 // from the scope onvif://www.onvif.org/name/..., decoded
  std::string hardware;             // .../hardware/...
  std::string location;             // .../location/... (the rest of the path)
};

// The matches of a ProbeMatches message that answers the probe `message_id` (its
// wsa:RelatesTo, when present, must name it) and whose Types include
// NetworkVideoTransmitter of the ONVIF network namespace. nullopt when the text is no
// ProbeMatches message (not XML, too large, a DTD, another action or an answer to another
// probe); an empty list when it is one without a camera in it (a computer's answer).
// Entries past kMaxProbeMatchesPerMessage are dropped and counted in `dropped`.
std::optional<std::vector<ProbeMatch>> ParseProbeMatches(std::string_view xml, std::string_view message_id,
                                                         size_t* dropped = nullptr);

// Whether libxml2 may be given `xml`: false when a start tag holds more than
// kMaxAttributesPerElement attributes or the text more than kMaxAttributes (a cheap
// streaming count; quoted values, comments, CDATA and processing instructions are skipped).
bool WithinAttributeBudget(std::string_view xml);

struct SoapFault {
  std::string code;     // e.g. "env:Sender" (prefix as written)
  std::string subcode;  // e.g. "ter:NotAuthorized"
  std::string reason;
};

enum class SoapResult { kOk, kFault, kMalformed };

struct DeviceInformation {
  std::string manufacturer, model, firmware_version, serial_number, hardware_id;
};

struct NetworkInterface {
  std::string token;
  std::string mac;  // as the device writes it
  bool dhcp = false;
  std::string address;  // IPv4 manual (or from DHCP) address
  int prefix = 0;
};

// A GetDeviceInformationResponse; kFault with `fault` filled for a SOAP fault.
SoapResult ParseDeviceInformation(std::string_view xml, DeviceInformation& out, SoapFault* fault);
// The first enabled interface of a GetNetworkInterfacesResponse.
SoapResult ParseNetworkInterfaces(std::string_view xml, NetworkInterface& out, SoapFault* fault);
// Any response whose body holds the element `response_name` of the device namespace
// (e.g. "SystemRebootResponse"); `message` gets the text of its first child, if any.
SoapResult ParseSimpleResponse(std::string_view xml, std::string_view response_name, std::string* message,
                               SoapFault* fault);
// One account of a GetUsersResponse.
struct OnvifUser {
  std::string user_name;
  std::string level;  // "Administrator", "Operator", "User", ...
};
inline constexpr size_t kMaxOnvifUsers = 256;
// The accounts of a GetUsersResponse, in order; kMalformed (and `users` empty) when an entry
// has no Username or UserLevel, or there are more than kMaxOnvifUsers.
SoapResult ParseUsers(std::string_view xml, std::vector<OnvifUser>& users, SoapFault* fault);
// The UploadUri of a StartFirmwareUpgradeResponse.
SoapResult ParseFirmwareUpgrade(std::string_view xml, std::string& upload_uri, SoapFault* fault);
// GetSystemDateAndTime's UTCDateTime, in seconds since the epoch. kMalformed when the
// answer gives no UTC time (only a local one, whose zone we would have to trust) or an
// impossible one.
SoapResult ParseSystemDateAndTime(std::string_view xml, int64_t& utc_seconds, SoapFault* fault);

// GetSystemDateAndTime whole: its DateTimeType ("Manual" or "NTP", as written, at most 16
// bytes), DaylightSavings, and the UTC time when it gave one that can be (nullopt else).
struct DateTimeSettings {
  std::string type;
  bool daylight_savings = false;
  std::optional<int64_t> utc_s;
};
SoapResult ParseDateTimeSettings(std::string_view xml, DateTimeSettings& out, SoapFault* fault);
// GetNTPResponse: the servers of NTPManual (and of NTPFromDHCP when it has none), each an
// IPv4Address or DNSname, at most 8, each cut to 253 bytes; `from_dhcp` as it says.
SoapResult ParseNtp(std::string_view xml, std::vector<std::string>& servers, bool& from_dhcp, SoapFault* fault);

// The media service's address: the Media XAddr of a GetCapabilitiesResponse, or the XAddr of
// the ver10 media service in a GetServicesResponse (either answer is taken). kOk with
// `xaddr` empty when the device names no media service.
SoapResult ParseMediaAddress(std::string_view xml, std::string& xaddr, SoapFault* fault);
// The tokens of a GetProfilesResponse's profiles, in order, at most kMaxMediaProfiles (the
// rest dropped); a profile without a token is skipped. kOk with none when it has none.
inline constexpr size_t kMaxMediaProfiles = 32;
SoapResult ParseProfiles(std::string_view xml, std::vector<std::string>& tokens, SoapFault* fault);
// The MediaUri/Uri of a GetSnapshotUriResponse (kMalformed when it has none); the URI as
// written, to be judged by the caller before it is used.
SoapResult ParseSnapshotUri(std::string_view xml, std::string& uri, SoapFault* fault);

// A device-service address read once, as the address checks and the HTTP client both use
// it: the host is a strict dotted IPv4 address (never a name: nothing is ever resolved), the
// port 1-65535 (80 when none is written), the target the path and query that the request
// line carries ("/" when none; a fragment is never sent). The authority ends at the first
// '/', '?' or '#'; user information ('@') is refused, as are controls and spaces anywhere.
struct DeviceAddress {
  std::string host;
  int port = 80;
  std::string target;
  std::string authority;  // as written, for the Host header ("10.0.0.5:8080")
  bool tls = false;       // an "https://" address (port 443 unless given)
};
std::optional<DeviceAddress> ParseDeviceAddress(std::string_view url);
// A URI a camera gave for itself (its media service, its snapshot), read by the rules of
// ParseDeviceAddress and more strictly still: only "http" or "https", its host exactly
// `camera_host` (the camera's own dotted address: the camera's credentials go nowhere else),
// and nothing but printable ASCII in it. nullopt for anything else.
std::optional<DeviceAddress> ParseCameraUri(std::string_view uri, std::string_view camera_host);
// Host and port of ParseDeviceAddress; false for anything it refuses.
bool SplitDeviceUrl(const std::string& url, std::string& host, int& port);
// `url` with its IPv4 host replaced by `host` (the same URL when it has no IPv4 host).
std::string DeviceUrlAt(const std::string& url, const std::string& host);

// Percent-decoding of a scope segment (invalid escapes kept as written).
std::string PercentDecode(std::string_view text);

}  // namespace orv::onvif
