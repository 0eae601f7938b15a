#include "Netrc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "http/DeviceCredentials.h"

namespace orv::cli {
namespace {

constexpr size_t kMaxNetrcBytes = 1u << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}
  // The next token; false at the end. `line` is where it starts.
  bool Next(std::string& token, bool& ok) {
    ok = true;
    while (pos_ < text_.size() && IsBlank(text_[pos_])) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ >= text_.size()) return false;
    token.clear();
    if (text_[pos_] == '"') {
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '"') {
        char c = text_[pos_++];
        if (c == '\\' && pos_ < text_.size()) {
          c = text_[pos_++];
          if (c == 'n')
            c = '\n';
          else if (c == 'r')
            c = '\r';
          else if (c == 't')
            c = '\t';
        }
        if (c == '\n') ++line_;
        token += c;
      }
      if (pos_ >= text_.size()) ok = false;  // no closing quote
      ++pos_;
      return true;
    }
    while (pos_ < text_.size() && !IsBlank(text_[pos_])) token += text_[pos_++];
    return true;
  }
  // Skips a macro definition: up to the next empty line.
  void SkipMacro() {
    const size_t end = text_.find("\n\n", pos_);
    for (size_t i = pos_; i < (end == std::string_view::npos ? text_.size() : end); ++i)
      if (text_[i] == '\n') ++line_;
    pos_ = end == std::string_view::npos ? text_.size() : end;
  }
  int Line() const { return line_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

bool ParseNetrc(std::string_view text, std::vector<NetrcEntry>& entries, std::string& error) {
  entries.clear();
  Tokens tokens(text);
  std::string token;
  bool ok = true;
  NetrcEntry* current = nullptr;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(tokens.Line()) + ": " + what;
    return false;
  };
  while (tokens.Next(token, ok)) {
    if (!ok) return fail("a quoted value does not end");
    if (token == "machine") {
      if (!tokens.Next(token, ok) || !ok) return fail("\"machine\" needs a name");
      entries.push_back(NetrcEntry{token, std::nullopt, std::nullopt});
      current = &entries.back();
    } else if (token == "default") {
      entries.push_back(NetrcEntry{});
      current = &entries.back();
    } else if (token == "login" || token == "password" || token == "account") {
      const std::string key = token;
      if (!tokens.Next(token, ok) || !ok) return fail("\"" + key + "\" needs a value");
      if (!current) return fail("\"" + key + "\" before any \"machine\" or \"default\"");
      if (key == "login") current->login = token;
      if (key == "password") current->password = token;
    } else if (token == "macdef") {
      tokens.SkipMacro();
    } else {
      // An unknown word may be a password of a malformed file: never quote it.
      return fail("unexpected word");
    }
  }
  return true;
}

bool LoadNetrc(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::string text;
  bool read_ok = ::fstat(fd, &st) == 0;
  if (read_ok && !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
  } else if (read_ok && st.st_uid != ::geteuid()) {
    error = path + ": belongs to another user; refused";
  } else if (read_ok && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = path + ": group or others may read or change it; refused (chmod 600 " + path + ")";
  } else if (read_ok && static_cast<unsigned long long>(st.st_size) > kMaxNetrcBytes) {
    error = path + ": larger than 1 MiB";
  } else if (read_ok) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = path + ": " + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      text.append(buffer, static_cast<size_t>(n));
      if (text.size() > kMaxNetrcBytes) {
        error = path + ": larger than 1 MiB";
        break;
      }
    }
  } else {
    error = path + ": " + std::strerror(errno);
  }
  ::close(fd);
  if (!error.empty()) return false;

  std::vector<NetrcEntry> entries;
  std::string parse_error;
  if (!ParseNetrc(text, entries, parse_error)) {
    error = path + ": " + parse_error;
    return false;
  }
  const DeviceCredentials fallback = GetDeviceCredentials();
  for (const NetrcEntry& e : entries) {
    DeviceCredentials c = fallback;
    if (e.login) c.user = *e.login;
    if (e.password) c.password = *e.password;
    if (e.machine.empty())
      SetDeviceCredentials(c);
    else
      SetCameraCredentials(e.machine, c);
  }
  return true;
}

std::string DefaultNetrcPath() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return std::string(home) + "/.netrc";
}

}  // namespace orv::cli
