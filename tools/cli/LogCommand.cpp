#include "LogCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <regex>

#include "CameraOutput.h"
#include "Usage.h"
#include "base/StateFiles.h"
#include "export/TextSafety.h"

namespace orv::cli {
namespace {

using Json = nlohmann::ordered_json;

// True when a terminal shows `text` as it is: EscapeForTerminal changes nothing in it but
// its backslashes.
bool SafeForTerminal(const std::string& text) {
  std::string doubled;
  for (char c : text) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return EscapeForTerminal(text) == doubled;
}

std::string Text(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string Pad(const std::string& text, size_t columns) {
  const size_t width = Width(text);
  return width >= columns ? text : text + std::string(columns - width, ' ');
}

// "addressing=static address=10.0.0.5 ...": each parameter's name and value, escaped.
std::string ParametersText(const Json& record) {
  const auto it = record.find("parameters");
  if (it == record.end() || !it->is_object() || it->empty()) return "-";
  std::string text;
  for (const auto& [name, value] : it->items()) {
    if (!text.empty()) text += ' ';
    text += EscapeForTerminal(name) + "=" +
            EscapeForTerminal(value.is_string() ? value.get<std::string>()
                                                : value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  return text;
}

constexpr size_t kColumns[] = {20, 10, 15, 17, 13, 12, 32};

std::string Row(const std::vector<std::string>& cells) {
  std::string row;
  for (size_t i = 0; i < cells.size(); ++i) {
    const bool last = i + 1 == cells.size();
    row += last ? cells[i] : Pad(cells[i], kColumns[i]) + "  ";
  }
  return row + "\n";
}

std::string TableRow(const Json& record) {
  auto cell = [&](const char* key) {
    const std::string text = EscapeForTerminal(Text(record, key));
    return text.empty() ? std::string("-") : text;
  };
  return Row({cell("time"), cell("user"), cell("address"), cell("mac"), cell("action"), cell("result"), cell("check"),
              ParametersText(record)});
}

// Reads `fd` line by line: `line` gets each line (without its '\n') of at most kMaxLogLine
// bytes; a longer one is passed over and counted in `overlong`.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // False at the end (or on a read error: see Error).
  bool Next(std::string& line, size_t& overlong) {
    line.clear();
    bool too_long = false;
    for (;;) {
      if (pos_ == end_) {
        if (eof_) {
          if (line.empty() && !too_long) return false;
          if (too_long) {
            ++overlong;
            return false;
          }
          return true;  // the last line, without '\n'
        }
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          if (n < 0) error_ = errno;
          eof_ = true;
          continue;
        }
        pos_ = 0;
        end_ = static_cast<size_t>(n);
      }
      const char* start = buffer_ + pos_;
      const void* newline = std::memchr(start, '\n', end_ - pos_);
      const size_t take = newline ? static_cast<size_t>(static_cast<const char*>(newline) - start) : end_ - pos_;
      if (!too_long && line.size() + take <= kMaxLogLine)
        line.append(start, take);
      else {
        too_long = true;
        line.clear();
      }
      pos_ += take;
      if (!newline) continue;
      ++pos_;  // the '\n'
      if (!too_long) return true;
      ++overlong;
      too_long = false;
    }
  }
  int Error() const { return error_; }

 private:
  const int fd_;
  char buffer_[65536];
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  int error_ = 0;
};

bool FromUtc(std::tm& fields, std::time_t& time) {
  const std::tm asked = fields;
  time = ::timegm(&fields);
  std::tm back{};
  return ::gmtime_r(&time, &back) && back.tm_year == asked.tm_year && back.tm_mon == asked.tm_mon &&
         back.tm_mday == asked.tm_mday && back.tm_hour == asked.tm_hour && back.tm_min == asked.tm_min &&
         back.tm_sec == asked.tm_sec;
}

}  // namespace

bool ParseLogTime(const std::string& text, std::time_t& time) {
  static const std::regex form(R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})Z)");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return false;
  std::tm fields{};
  fields.tm_year = std::stoi(m[1]) - 1900;
  fields.tm_mon = std::stoi(m[2]) - 1;
  fields.tm_mday = std::stoi(m[3]);
  fields.tm_hour = std::stoi(m[4]);
  fields.tm_min = std::stoi(m[5]);
  fields.tm_sec = std::stoi(m[6]);
  return FromUtc(fields, time);
}

bool ParseSince(const std::string& text, std::time_t now, std::time_t& since, std::string& error) {
  error =
      "--since takes a date (2027-01-03), a date and time (2027-01-03T08:00, with Z or +HH:MM for\n"
      "  other than local time) or a time before now (30m, 12h, 2d); not " +
      EscapeForTerminal(text);
  static const std::regex relative(R"((\d{1,6})([mhd]))");
  static const std::regex moment(
      R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?(Z|([+-])(\d{2}):(\d{2}))?)?)");
  std::smatch m;
  if (std::regex_match(text, m, relative)) {
    const long long unit = m[2] == "m" ? 60 : m[2] == "h" ? 3600 : 86400;
    since = now - static_cast<std::time_t>(std::stoll(m[1]) * unit);
    return true;
  }
  if (!std::regex_match(text, m, moment)) return false;
  std::tm fields{};
  fields.tm_year = std::stoi(m[1]) - 1900;
  fields.tm_mon = std::stoi(m[2]) - 1;
  fields.tm_mday = std::stoi(m[3]);
  if (m[4].matched) {
    fields.tm_hour = std::stoi(m[4]);
    fields.tm_min = std::stoi(m[5]);
    fields.tm_sec = m[6].matched ? std::stoi(m[6]) : 0;
  }
  if (m[7].matched) {
    if (!FromUtc(fields, since)) return false;
    if (m[8].matched) {
      const int hours = std::stoi(m[9]), minutes = std::stoi(m[10]);
      if (hours > 23 || minutes > 59) return false;
      const std::time_t offset = (hours * 3600 + minutes * 60) * (m[8] == "+" ? 1 : -1);
      since -= offset;  // 08:00+09:00 is 23:00 UTC of the day before
    }
    return true;
  }
  // Local time: mktime settles daylight saving; a date it had to move (30 February) is none.
  const std::tm asked = fields;
  fields.tm_isdst = -1;
  since = std::mktime(&fields);
  return since != static_cast<std::time_t>(-1) && fields.tm_year == asked.tm_year && fields.tm_mon == asked.tm_mon &&
         fields.tm_mday == asked.tm_mday && asked.tm_hour < 24 && asked.tm_min < 60 && asked.tm_sec < 60;
}

int LogMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool json = false;
  bool have_since = false;
  std::time_t since = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string error;
    if (a == "--json") {
      json = true;
    } else if (a == "--since") {
      if (have_since) {
        err << "orvandel-cli: --since is given twice\n";
        return kExitUsage;
      }
      if (i + 1 >= args.size() || !ParseSince(args[++i], std::time(nullptr), since, error)) {
        err << "orvandel-cli: " << (error.empty() ? "--since takes a date, a date and time or 30m, 12h, 2d" : error)
            << "\n";
        return kExitUsage;
      }
      have_since = true;
    } else {
      err << "orvandel-cli: unknown option for log: " << EscapeForTerminal(a) << "\n";
      return kExitUsage;
    }
  }

  const std::string path = StateFilePath("changes.log");
  if (path.empty()) {
    err << "orvandel-cli: no folder for Orvandel's state (neither XDG_STATE_HOME nor HOME is set)\n";
    return kExitFailed;
  }
  // Non-blocking, so that a FIFO put there is refused instead of waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) return kExitOk;  // no change made yet
  auto unreadable = [&](const std::string& why) {
    err << "orvandel-cli: cannot read the change log " << EscapeForTerminal(path) << ": " << why << "\n";
    return kExitFailed;
  };
  if (fd < 0) return unreadable(std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return unreadable("not a regular file");
  }

  LineReader reader(fd);
  std::string line;
  size_t overlong = 0, unread = 0;
  bool header = false;
  while (reader.Next(line, overlong)) {
    if (line.empty()) continue;
    const Json record = Json::parse(line, nullptr, false);
    std::time_t time = 0;
    if (record.is_discarded() || !record.is_object() || !ParseLogTime(Text(record, "time"), time)) {
      ++unread;
      continue;
    }
    if (have_since && time < since) continue;
    if (json) {
      // As kept; a line that a terminal would act on (C1 or bidirectional controls, put there
      // by someone else) goes out with every non-ASCII character escaped.
      out << (SafeForTerminal(line) ? line : record.dump(-1, ' ', true, Json::error_handler_t::replace)) << "\n";
      continue;
    }
    if (!header) {
      out << Row({"TIME", "USER", "ADDRESS", "MAC", "ACTION", "RESULT", "CHECK", "PARAMETERS"});
      header = true;
    }
    out << TableRow(record);
  }
  const int read_error = reader.Error();
  ::close(fd);
  out.flush();
  if (read_error != 0) return unreadable(std::strerror(read_error));
  if (overlong + unread > 0) {
    err << "orvandel-cli: " << overlong + unread << " line" << (overlong + unread == 1 ? "" : "s") << " of "
        << EscapeForTerminal(path) << " could not be read (not a record";
    if (overlong) err << ", or longer than " << kMaxLogLine << " bytes";
    err << ")\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace orv::cli
