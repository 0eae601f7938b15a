#include "base/StateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace orv {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string ErrorText(const std::string& what, int error) { return what + ": " + std::strerror(error); }

bool WriteWhole(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t rc = ::write(fd, text.data() + done, text.size() - done);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return false;
    done += static_cast<size_t>(rc);
  }
  return true;
}

}  // namespace

std::string StateDirectory() {
  const std::string own = Env("ORVANDEL_STATE_DIR");
  if (!own.empty()) return own;
  const std::string xdg = Env("XDG_STATE_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg + "/orvandel";
  const std::string home = Env("HOME");
  if (home.empty()) return {};
  return home + "/.local/state/orvandel";
}

bool EnsureStateDirectory(std::string& error) {
  const std::string dir = StateDirectory();
  if (dir.empty()) {
    error = "no folder for Orvandel's state (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  // Each missing parent in turn; only the last, Orvandel's own, is made private.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? dir : dir.substr(0, slash);
    const bool last = slash == std::string::npos;
    if (::mkdir(part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST) {
      error = ErrorText(part, errno);
      return false;
    }
    if (last) break;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = dir + ": not a folder";
    return false;
  }
  return true;
}

std::string StateFilePath(std::string_view name) {
  const std::string dir = StateDirectory();
  if (dir.empty()) return {};
  return dir + "/" + std::string(name);
}

bool ReadSmallFile(const std::string& path, size_t max_bytes, std::string& text, std::string& error) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = ErrorText(path, errno);
    return false;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t rc = ::read(fd, buffer, sizeof buffer);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) {
      error = ErrorText(path, errno);
      break;
    }
    if (rc == 0) {
      ::close(fd);
      return true;
    }
    if (text.size() + static_cast<size_t>(rc) > max_bytes) {
      error = path + ": larger than " + std::to_string(max_bytes) + " bytes";
      break;
    }
    text.append(buffer, static_cast<size_t>(rc));
  }
  ::close(fd);
  text.clear();
  return false;
}

bool ReplaceStateFile(const std::string& path, std::string_view text, std::string& error) {
  std::random_device random;
  const std::string temporary = path + ".new-" + std::to_string(random());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = ErrorText(temporary, errno);
    return false;
  }
  const bool written = WriteWhole(fd, text) && ::fsync(fd) == 0;
  const int write_error = errno;
  if (::close(fd) != 0 || !written) {
    error = ErrorText(path, written ? errno : write_error);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = ErrorText(path, errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool AppendStateLine(const std::string& path, std::string_view line, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = ErrorText(path, errno);
    return false;
  }
  // One write: O_APPEND places it whole at the end, even with another writer at work.
  const ssize_t rc = ::write(fd, line.data(), line.size());
  const int write_error = errno;
  ::close(fd);
  if (rc != static_cast<ssize_t>(line.size())) {
    error = rc < 0 ? ErrorText(path, write_error) : path + ": short write";
    return false;
  }
  return true;
}

}  // namespace orv
