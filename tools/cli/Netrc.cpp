#include "Netrc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Ipv4.h"
#include "model/DeviceCredentials.h"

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
    for (;;) {
      while (pos_ < text_.size() && IsBlank(text_[pos_])) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      // As curl reads it: a word that begins with '#' starts a comment up to the end of
      // the line ("p#ss" is a word, "#pass" needs its quotes).
      if (pos_ >= text_.size() || text_[pos_] != '#') break;
      const size_t end = text_.find('\n', pos_);
      pos_ = end == std::string_view::npos ? text_.size() : end;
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

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "02-00-00-00-00-0b", "02:00:00:00:00:0b" and so on: six pairs of hex digits, each pair
// after the first behind a ':' or a '-'.
bool IsMacText(std::string_view text) {
  if (text.size() != 17) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i % 3 == 2 ? text[i] != ':' && text[i] != '-' : !IsHex(text[i])) return false;
  }
  return true;
}

// A name meant as an IPv4 address: dot-separated parts of decimal digits or of "0x" and hex
// digits, as the socket library reads them ("10.1", "010.0.0.1", "0x0a.0.0.1", "167772165"),
// empty parts included ("10.0.0.5.").
bool LooksLikeAddress(std::string_view text) {
  bool any_digit = false;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    const bool hex = part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X');
    if (hex) part.remove_prefix(2);
    for (const char c : part)
      if (hex ? !IsHex(c) : (c < '0' || c > '9')) return false;
    any_digit = any_digit || !part.empty();
    start = end + 1;
  }
  return any_digit;
}

const char* FileKind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "another kind of file";
}

std::string SizeText(size_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool NetrcMachineKey(std::string_view name, std::string& key) {
  if (IsMacText(name)) {
    key = std::string(name);
    for (char& c : key) {
      if (c == '-') c = ':';
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return true;
  }
  uint32_t host = 0;
  if (LooksLikeAddress(name) && !ParseStrictDottedHost(name, host)) return false;
  key = std::string(name);
  return true;
}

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
      std::string key;
      // Refused names hold digits, dots and hex digits only: they can be quoted.
      if (!NetrcMachineKey(token, key))
        return fail("machine \"" + token +
                    "\" is not a dotted IPv4 address (four numbers 0 to 255 without leading zeros, as in "
                    "192.168.0.10)");
      entries.push_back(NetrcEntry{key, std::nullopt, std::nullopt});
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

bool ReadPrivateFile(const std::string& path, size_t max_bytes, std::string& text, std::string& error) {
  text.clear();
  error.clear();
  // Non-blocking: opening a FIFO for reading would wait for a writer, for ever. What is
  // read is a regular file (checked below), which never blocks.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool read_ok = ::fstat(fd, &st) == 0;
  if (read_ok && !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file (" + FileKind(st.st_mode) + "); refused";
  } else if (read_ok && st.st_uid != ::geteuid()) {
    error = path + ": belongs to another user; refused";
  } else if (read_ok && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = path + ": group or others may read or change it; refused (chmod 600 " + path + ")";
  } else if (read_ok && static_cast<unsigned long long>(st.st_size) > max_bytes) {
    error = path + ": larger than " + SizeText(max_bytes);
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
      if (text.size() > max_bytes) {
        error = path + ": larger than " + SizeText(max_bytes);
        break;
      }
    }
  } else {
    error = path + ": " + std::strerror(errno);
  }
  ::close(fd);
  return error.empty();
}

bool LoadNetrc(const std::string& path, SessionCredentials& into, std::string& error) {
  std::string text;
  if (!ReadPrivateFile(path, kMaxNetrcBytes, text, error)) return false;
  std::vector<NetrcEntry> entries;
  std::string parse_error;
  if (!ParseNetrc(text, entries, parse_error)) {
    error = path + ": " + parse_error;
    return false;
  }
  const DeviceCredentials fallback = into.Default();
  for (const NetrcEntry& e : entries) {
    DeviceCredentials c = fallback;
    if (e.login) c.user = *e.login;
    if (e.password) c.password = *e.password;
    if (e.machine.empty())
      into.SetDefault(c);
    else
      into.SetCamera(e.machine, c);
  }
  return true;
}

std::string DefaultNetrcPath() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return std::string(home) + "/.netrc";
}

}  // namespace orv::cli
