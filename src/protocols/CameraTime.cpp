#include "protocols/CameraTime.h"

#include <chrono>
#include <ctime>

namespace orv {
namespace {

bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int Number(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool IsDottedIpv4(std::string_view text) {
  int parts = 0;
  while (true) {
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (!Digits(part) || part.size() > 3 || (part.size() > 1 && part[0] == '0') || Number(part) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

std::string CheckNtpServer(std::string_view server) {
  if (server.empty()) return "an NTP server name is empty";
  if (server.size() > kMaxNtpServerLength)
    return "an NTP server name is longer than " + std::to_string(kMaxNtpServerLength) + " characters";
  for (char c : server) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return "an NTP server is a dotted IPv4 address or a host name of letters, digits, '.' and '-'";
  }
  if (IsDottedIpv4(server)) return {};
  // All digits and dots, yet no address: a mistyped one (192.168.0.300), never a name.
  if (server.find_first_not_of("0123456789.") == std::string_view::npos) return "not an IPv4 address";
  std::string_view rest = server;
  if (rest.back() == '.') rest.remove_suffix(1);  // a fully qualified name's root
  while (true) {
    const size_t dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return "not a host name (each part between dots 1 to 63 characters, not starting or ending with '-')";
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return {};
}

bool ParseNtpServers(std::string_view text, std::vector<std::string>& servers, std::string& error) {
  std::vector<std::string> found;
  if (Trim(text).empty()) {
    error = "no NTP server given";
    return false;
  }
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view name = Trim(text.substr(0, comma));
    if (found.size() == kMaxNtpServers) {
      error = "at most " + std::to_string(kMaxNtpServers) + " NTP servers";
      return false;
    }
    if (const std::string why = CheckNtpServer(name); !why.empty()) {
      // The name is the user's own typing, but it may hold anything: only its length is told.
      error = name.empty() ? why : why + " (server " + std::to_string(found.size() + 1) + ")";
      return false;
    }
    found.emplace_back(name);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  servers = std::move(found);
  return true;
}

std::string FormatUtcDateTime(int64_t utc_seconds) {
  const auto t = static_cast<std::time_t>(utc_seconds);
  std::tm utc{};
  if (!gmtime_r(&t, &utc)) return {};
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::optional<int64_t> UtcFromFields(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60)
    return std::nullopt;
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  const std::time_t seconds = timegm(&fields);
  // timegm carries a day past the month's end into the next month: such a date is none.
  if (seconds == static_cast<std::time_t>(-1) || fields.tm_mday != day) return std::nullopt;
  return static_cast<int64_t>(seconds);
}

std::optional<int64_t> ParseDateTime(std::string_view text, std::optional<int64_t> zone_east_s) {
  text = Trim(text);
  // YYYY-MM-DDTHH:MM:SS: 19 characters, then a fraction and a zone.
  if (text.size() < 19 || text.size() > 40 || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const std::string_view parts[] = {text.substr(0, 4),  text.substr(5, 2),  text.substr(8, 2),
                                    text.substr(11, 2), text.substr(14, 2), text.substr(17, 2)};
  for (std::string_view part : parts)
    if (!Digits(part)) return std::nullopt;
  std::string_view rest = text.substr(19);
  if (!rest.empty() && rest[0] == '.') {
    rest.remove_prefix(1);
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    rest.remove_prefix(digits);
  }
  std::optional<int64_t> east = zone_east_s;
  if (rest == "Z") {
    east = 0;
  } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':' && Digits(rest.substr(1, 2)) &&
             Digits(rest.substr(4, 2))) {
    const int hours = Number(rest.substr(1, 2)), minutes = Number(rest.substr(4, 2));
    if (hours > 14 || minutes > 59) return std::nullopt;
    east = (rest[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
  } else if (!rest.empty()) {
    return std::nullopt;
  }
  if (!east) return std::nullopt;
  const std::optional<int64_t> local = UtcFromFields(Number(parts[0]), Number(parts[1]), Number(parts[2]),
                                                     Number(parts[3]), Number(parts[4]), Number(parts[5]));
  if (!local) return std::nullopt;
  return *local - *east;
}

std::optional<int64_t> PosixZoneEast(std::string_view tz) {
  tz = Trim(tz);
  if (tz.size() > 64) return std::nullopt;
  size_t i = 0;
  if (i < tz.size() && tz[i] == '<') {
    const size_t close = tz.find('>');
    if (close == std::string_view::npos) return std::nullopt;
    i = close + 1;
  } else {
    while (i < tz.size() && ((tz[i] >= 'A' && tz[i] <= 'Z') || (tz[i] >= 'a' && tz[i] <= 'z'))) ++i;
    if (i < 3) return std::nullopt;
  }
  int sign = 1;  // POSIX counts west of UTC as positive
  if (i < tz.size() && (tz[i] == '+' || tz[i] == '-')) sign = tz[i++] == '-' ? -1 : 1;
  size_t start = i;
  while (i < tz.size() && tz[i] >= '0' && tz[i] <= '9') ++i;
  if (i == start || i - start > 2) return std::nullopt;
  int64_t seconds = Number(tz.substr(start, i - start)) * 3600;
  if (i < tz.size() && tz[i] == ':') {
    start = ++i;
    while (i < tz.size() && tz[i] >= '0' && tz[i] <= '9') ++i;
    if (i - start != 2) return std::nullopt;
    seconds += Number(tz.substr(start, 2)) * 60;
  }
  if (seconds > 25 * 3600) return std::nullopt;
  return -sign * seconds;
}

int64_t ClockOffset(int64_t camera_utc_s, int64_t asked_ms, int64_t answered_ms) {
  // The camera read its clock somewhere between the question and the answer: the middle;
  // its whole seconds stand for the half second after them.
  const int64_t middle_ms = asked_ms + (answered_ms - asked_ms) / 2;
  const int64_t difference_ms = camera_utc_s * 1000 + 500 - middle_ms;
  return difference_ms >= 0 ? (difference_ms + 500) / 1000 : -((-difference_ms + 500) / 1000);
}

int64_t NowUtcMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace orv
