#pragma once
// What the camera protocols over HTTP share: the base URL of a camera, the XML element
// look-up of short answers, and the limits of queries and commands. The protocol folders
// (cgi/, psia/, http/, onvif/) build on it and never include each other.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/CameraRecord.h"

namespace orv {

// The firmware version of a camera that refused our credentials, and the result text of
// a command it refused.
inline constexpr const char* kUnauthorizedText = "Unauthorized";
// The same for a camera that offers only Basic over plain HTTP, where the user did not
// allow it: nothing was sent with a password.
inline constexpr const char* kBasicRefusedText = "Basic refused";
// The result text of a command not sent because another MAC answers at the camera's address.
inline constexpr const char* kMacMismatchText = "MAC mismatch";
// The result text of a command refused because the camera's HTTPS key changed.
inline constexpr const char* kCertificateChangedText = "Certificate changed";

inline constexpr int kQueryConnectLimitMs = 1000;
inline constexpr int kQueryReceiveLimitMs = 1000;
// The queries' answers are a few lines of CGI text or a short XML document.
inline constexpr size_t kQueryBodyCap = 16 * 1024;

inline constexpr int kCommandReceiveLimitMs = 30000;
inline constexpr int kFirmwareReceiveLimitMs = 900000;
// How often a command's connection is tried when refused for lack of buffers.
inline constexpr int kCommandRepeatCount = 3;
// Largest answer taken: the commands' own answers are a short status document or line;
// the free command's answer is shown as text (in the dialog, or printed by the CLI).
inline constexpr size_t kCommandBodyCap = 32 * 1024;
inline constexpr size_t kHttpCommandBodyCap = 256 * 1024;

// "http://" + address, plus ":port" unless the port is 0 or 80; with `tls` "https://" and
// ":port" unless it is 443.
std::string CameraBaseUrl(std::string_view address, uint16_t port, bool tls = false);
std::string CameraBaseUrl(const CameraRecord& camera);

// `text` as XML character data or an attribute value: the five special characters as
// entities, and the control characters XML 1.0 does not allow at all dropped. Every text of a
// camera's or the user's that goes into a request document passes through it.
std::string XmlEscape(std::string_view text);

// The text between the first `open` and the first `close` tag; empty when either is
// missing or the closing tag comes first.
std::string XmlElementText(std::string_view body, std::string_view open, std::string_view close, bool* found = nullptr);

}  // namespace orv
