// The HTTP response reader, the real reading code over a socketpair: header block, the
// body by length, by chunks or until the end, the body cap. The first input byte picks the
// cap (a small one, so the cap paths are reached, or the default).
#include <sys/socket.h>
#include <unistd.h>

#include "FuzzCheck.h"
#include "net/HttpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 200000) return 0;
  const size_t cap = data[0] & 1 ? 256 : orv::CHttpClient::kMaxBodyBytes;
  ++data;
  --size;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  // The whole response is waiting before the reader starts, and then the peer closes.
  const int buffer = 512 * 1024;
  ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::close(fds[1]);
  orv::CHttpClient client;
  client.SetBodyCap(cap);
  FUZZ_CHECK(client.AttachSocket(fds[0]));
  const long long length = client.ReadResponse(200);
  FUZZ_CHECK(length >= -1);
  if (length >= 0) {
    FUZZ_CHECK(static_cast<size_t>(length) <= cap);
    FUZZ_CHECK(client.GetBodyText().size() <= static_cast<size_t>(length));
    FUZZ_CHECK(client.GetHeaderText().size() <= orv::CHttpClient::kHeaderWindow);
  }
  client.Close();
  return 0;
}
