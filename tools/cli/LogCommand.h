#pragma once
// orvandel-cli log [--since TIME] [--json]: the change log (ops/ChangeLog.h) as a table for
// a person, or its JSON lines as they are kept. The file is read as a stream, one line at a
// time (at most kMaxLogLine bytes; a longer line is skipped and counted), so a log of any
// size costs one line of memory.

#include <cstddef>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

namespace orv::cli {

inline constexpr size_t kMaxLogLine = 16384;

// --since's value as a moment: a relative "30m", "12h", "2d" (minutes, hours, days before
// `now`), a date "2027-01-03" (local midnight), or a date and time "2027-01-03T08:00",
// "2027-01-03 08:00:30", with "Z" or an offset "+09:00" (else local time). False with
// `error` set for any other text or an impossible date.
bool ParseSince(const std::string& text, std::time_t now, std::time_t& since, std::string& error);

// A record's "time" ("2027-01-03T17:54:30Z") as a moment; false when it is not one.
bool ParseLogTime(const std::string& text, std::time_t& time);

int LogMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace orv::cli
