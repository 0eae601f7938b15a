#pragma once
// What the camera protocols share about a camera's clock: the setting of a set-time command
// (the PC's UTC time, or NTP servers), the rules an NTP server name must follow before it
// goes into any request, and the UTC date-time texts of the requests and answers.
//
// Threads: any; the functions touch no shared state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/CameraRecord.h"  // kClockInSyncSeconds

namespace orv {

// At most this many NTP servers, each at most this long (a DNS name's limit).
inline constexpr size_t kMaxNtpServers = 4;
inline constexpr size_t kMaxNtpServerLength = 253;

// A set-time command's setting. From the PC: each camera gets the PC's UTC time as its
// request is made. NTP: the servers (each passed CheckNtpServer), then NTP as the mode.
struct TimeSetting {
  bool ntp = false;
  std::vector<std::string> servers;
};

// An NTP server as typed: a dotted IPv4 address (four numbers 0 to 255, no leading zeros)
// or a host name of letters, digits, '.' and '-' (labels of 1 to 63, none starting or
// ending with '-'), at most kMaxNtpServerLength. Empty when good, else why not.
std::string CheckNtpServer(std::string_view server);
bool IsDottedIpv4(std::string_view text);
// "a,b" (spaces around each name ignored) into servers; false with `error` when the list is
// empty, too long, or a name is not one (nothing is kept then).
bool ParseNtpServers(std::string_view text, std::vector<std::string>& servers, std::string& error);

// UTC seconds as "2027-01-03T17:54:30Z".
std::string FormatUtcDateTime(int64_t utc_seconds);
// Seconds since the epoch of the fields, read as UTC; nullopt for a date that is none
// (year outside 1970..9999, a day past the month's end, ...).
std::optional<int64_t> UtcFromFields(int year, int month, int day, int hour, int minute, int second);
// An xs:dateTime "YYYY-MM-DDTHH:MM:SS[.fff][Z|+HH:MM|-HH:MM]" in UTC seconds; without a zone
// designator `zone_east_s` (seconds east of UTC) applies, and without that either nullopt.
std::optional<int64_t> ParseDateTime(std::string_view text, std::optional<int64_t> zone_east_s);
// A POSIX TZ ("UTC0", "CST-8", "EST5EDT,M3.2.0,M11.1.0", "<+09>-9"): its standard offset in
// seconds east of UTC; nullopt when it cannot be read.
std::optional<int64_t> PosixZoneEast(std::string_view tz);

// The camera's clock less the PC's, in whole seconds, from the camera's UTC seconds (which it
// read somewhere between the question and the answer) and the PC's times of both, in ms.
int64_t ClockOffset(int64_t camera_utc_s, int64_t asked_ms, int64_t answered_ms);
// The PC's UTC time now, in ms since the epoch.
int64_t NowUtcMs();

}  // namespace orv
