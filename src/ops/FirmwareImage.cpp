#include "ops/FirmwareImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "net/auth/HttpAuth.h"

namespace orv {

bool ReadFirmwareImage(const std::string& path, std::vector<uint8_t>& image) {
  image.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= INT32_MAX;
  if (ok) {
    image.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    while (ok && got < image.size()) {
      const ssize_t n = ::read(fd, image.data() + got, image.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ok = false;  // shorter than its reported length, or unreadable
      else
        got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!ok) image.clear();
  return ok;
}

std::string FirmwareImageSha256(const std::vector<uint8_t>& image) {
  return DigestHex(DigestAlgorithm::kSha256,
                   std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

}  // namespace orv
