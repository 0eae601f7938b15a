#include "PasswordFiles.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "Netrc.h"
#include "ops/NewPasswords.h"

namespace orv::cli {
namespace {

constexpr size_t kMaxPasswordFileBytes = 4096;

void Wipe(std::string& s) {
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

bool NeedsQuotes(const std::string& value) {
  if (value.empty() || value[0] == '#') return true;
  for (const char c : value)
    if (c == ' ' || c == '\t' || c == '"' || c == '\\') return true;
  return false;
}

std::string NetrcValue(const std::string& value) {
  if (!NeedsQuotes(value)) return value;
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool ReadNewPassword(const std::string& path, std::istream& in, bool terminal, std::ostream& prompt_to,
                     std::string& password, std::string& error) {
  Wipe(password);
  std::string text;
  if (path == "-") {
    termios saved{};
    const bool quiet = terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
      termios silent = saved;
      silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
      prompt_to << "New password: " << std::flush;
    }
    const bool got = static_cast<bool>(std::getline(in, text));
    if (quiet) {
      ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
      prompt_to << "\n";
    }
    if (!got) {
      error = "no new password on standard input";
      return false;
    }
  } else {
    if (!ReadPrivateFile(path, kMaxPasswordFileBytes, text, error)) return false;
    const size_t end = text.find('\n');
    if (end != std::string::npos) {
      OPENSSL_cleanse(text.data() + end, text.size() - end);
      text.resize(end);
    }
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  std::string reason;
  if (!AcceptablePassword(text, reason)) {
    Wipe(text);
    error = (path == "-" ? std::string("standard input") : path) + ": " + reason;
    return false;
  }
  password = std::move(text);
  return true;
}

bool NewNetrcPathFree(const std::string& path, std::string& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    error = path + ": exists already; the new netrc file is never written over one (choose a new name)";
    return false;
  }
  if (errno != ENOENT) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const std::string folder = FolderOf(path);
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = path + ": its folder " + folder + " is missing";
    return false;
  }
  return true;
}

std::string NetrcText(const std::vector<NetrcLine>& lines, const std::string& heading) {
  std::string text = heading;
  for (const NetrcLine& l : lines) {
    if (!l.comment.empty()) text += "# " + l.comment + "\n";
    text += "machine " + l.machine + " login " + NetrcValue(l.login) + " password " + NetrcValue(l.password) + "\n";
  }
  return text;
}

bool WriteNewPrivateFile(const std::string& path, const std::string& text, std::string& error) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // 0600, O_EXCL
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  // link() never replaces: a file that appeared at `path` meanwhile stays, and this one goes.
  if (ok && ::link(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = path + ": " + (errno == EEXIST ? std::string("exists already; nothing written") : std::strerror(errno));
  } else if (!ok) {
    error = path + ": " + std::strerror(saved);
  }
  ::unlink(temporary.c_str());
  return ok;
}

}  // namespace orv::cli
