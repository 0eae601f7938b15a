#pragma once
// A scripted HTTP peer on a loopback address, for exact response cases: it reads each
// request (header block and announced body), asks the handler for the answer and writes it
// in the given segments with the given pauses, then closes or keeps the connection open
// until the client closes it. One thread per connection; all joined by the destructor.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

struct Segment {
  std::string bytes;
  int pause_before_ms = 0;
};

struct Answer {
  std::vector<Segment> segments;
  bool close = true;    // false: keep the connection until the client closes it
  bool silent = false;  // read the request and never answer
};

inline Answer Plain(std::string bytes) { return Answer{{Segment{std::move(bytes)}}}; }
inline Answer Ok(const std::string& body) {
  return Plain("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}
inline Answer Status(int code, const std::string& body = "") {
  return Plain("HTTP/1.1 " + std::to_string(code) + " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body);
}

struct Request {
  std::string head;  // the header block, up to and including the empty line
  std::string body;
  std::string Path() const {
    const size_t a = head.find(' ');
    const size_t b = head.find(' ', a + 1);
    return head.substr(a + 1, b - a - 1);
  }
};

class HttpTestServer {
 public:
  using Handler = std::function<Answer(const Request&)>;

  explicit HttpTestServer(Handler handler, const char* address = "127.0.0.1", uint16_t port = 0)
      : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 512) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~HttpTestServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(lock_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  uint16_t port() const { return port_; }
  std::vector<Request> requests() {
    std::lock_guard<std::mutex> lock(lock_);
    return requests_;
  }

 private:
  void AcceptLoop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::lock_guard<std::mutex> lock(lock_);
      threads_.emplace_back([this, c] { Serve(c); });
    }
  }
  // Waits for readable data in short slices so the destructor can end every connection.
  bool WaitReadable(int c) {
    while (!stop_) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }
  void Serve(int c) {
    Request r;
    std::string data;
    char buf[65536];
    size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      if (!WaitReadable(c)) return Finish(c);
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return Finish(c);
      data.append(buf, static_cast<size_t>(n));
    }
    r.head = data.substr(0, end + 4);
    r.body = data.substr(end + 4);
    size_t length = 0;
    const size_t cl = r.head.find("Content-Length: ");
    if (cl != std::string::npos) length = std::strtoul(r.head.c_str() + cl + 16, nullptr, 10);
    while (r.body.size() < length) {
      if (!WaitReadable(c)) return Finish(c);
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      r.body.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(lock_);
      requests_.push_back(r);
    }
    const Answer answer = handler_(r);
    if (!answer.silent) {
      for (const Segment& s : answer.segments) {
        if (s.pause_before_ms) std::this_thread::sleep_for(std::chrono::milliseconds(s.pause_before_ms));
        ::send(c, s.bytes.data(), s.bytes.size(), MSG_NOSIGNAL);
      }
      if (answer.close) return Finish(c);
    }
    // Held open: until the client closes or the server ends.
    while (WaitReadable(c)) {
      if (::recv(c, buf, sizeof buf, 0) <= 0) break;
    }
    Finish(c);
  }
  void Finish(int c) { ::close(c); }

  Handler handler_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<std::thread> threads_;
  std::vector<Request> requests_;
};

}  // namespace orv::test
