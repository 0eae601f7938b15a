#include "export/TextExportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

#include "export/TsvWriter.h"

namespace orv {
namespace {

// Writes `bytes` whole to `fd`, to the disk, and closes it: 0, or the first error seen (the
// final close's included).
int WriteAndClose(int fd, const std::string& bytes) {
  size_t written = 0;
  int code = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      code = n < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<size_t>(n);
  }
  if (code == 0 && ::fsync(fd) != 0 && errno != EINVAL) code = errno;
  if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
  return code;
}

}  // namespace

void WriteTextExport(std::ostream& out, const std::vector<std::string>& headers,
                     const std::vector<std::vector<std::string>>& rows) {
  // A text for people and spreadsheets: a camera's name must not run as a formula there.
  WriteTsv(out, headers, rows, true);
}

bool WriteTextExportFile(const std::string& path, const std::vector<std::string>& headers,
                         const std::vector<std::vector<std::string>>& rows, std::string* error) {
  // The whole text first (the line ends are written as CR LF by the writer itself), then
  // one file written with every failure seen, the one of the final close included.
  std::ostringstream text(std::ios::binary);
  WriteTextExport(text, headers, rows);
  return WriteWholeFile(path, text.str(), error);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
  auto fail = [error](int code) {
    if (error) *error = std::strerror(code);
    return false;
  };
  // Non-blocking, so that a FIFO or a device chosen by mistake cannot hang the caller in open();
  // only a regular file is written (and only a regular file is removed on failure below).
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd < 0 && errno != ENXIO) return fail(errno);  // ENXIO: a FIFO that nobody reads
    if (fd >= 0) ::close(fd);
    if (error) *error = "not a regular file";
    return false;
  }
  if (::ftruncate(fd, 0) != 0) {
    const int code = errno;
    ::close(fd);
    return fail(code);
  }
  int code = WriteAndClose(fd, bytes);
  if (code != 0) {
    ::unlink(path.c_str());  // a partial list would pass for the whole one
    return fail(code);
  }
  return true;
}

bool ReplaceWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
  auto fail = [error](int code) {
    if (error) *error = std::strerror(code);
    return false;
  };
  // A symbolic link chosen in the dialog stands for the file it names.
  std::string target = path;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  bool existing = false;
  if (::stat(target.c_str(), &info) == 0) {
    // A FIFO, a device or a folder chosen by mistake is neither opened nor replaced.
    if (!S_ISREG(info.st_mode)) {
      if (error) *error = "not a regular file";
      return false;
    }
    existing = true;
  } else if (errno != ENOENT) {
    return fail(errno);
  }
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::random_device random;
  const std::string temporary = folder + (folder == "/" ? "." : "/.") + name + ".new-" + std::to_string(random());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return fail(errno);
  // The file it replaces keeps its mode (a failure here leaves the umask's).
  if (existing) (void)::fchmod(fd, info.st_mode & 07777);
  int code = WriteAndClose(fd, bytes);
  if (code == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(temporary.c_str());
    return fail(code);
  }
  return true;
}

}  // namespace orv
