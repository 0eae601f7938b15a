#pragma once
// The simulator's one thread: an epoll set, timers for delayed answers, and SIGTERM/SIGINT
// through a signalfd. Whoever owns the loop tags its sockets and gets every ready tag back
// from Run; timers run after each wait, in the order they fall due (ties in the order they
// were scheduled). Not thread-safe: one thread opens, schedules and runs.

#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <vector>

namespace camsim {

class EventLoop {
 public:
  EventLoop() = default;
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Creates the epoll set and blocks SIGTERM/SIGINT into a signalfd (SIGPIPE ignored).
  bool Open(std::string& error);
  // `tag` comes back from Run when `fd` is ready; any value but kSignalTag.
  void Add(int fd, uint32_t events, uint64_t tag);
  void Modify(int fd, uint32_t events, uint64_t tag);
  void Schedule(int64_t delay_ms, std::function<void()> fn);
  // Until SIGTERM or SIGINT (0), or a failed wait (1). The events that arrived with the
  // signal are still handled, and the timers due then still run.
  int Run(const std::function<void(uint64_t tag, uint32_t events)>& dispatch);

  static constexpr uint64_t kSignalTag = ~uint64_t{0};

 private:
  struct Timer {
    int64_t when;
    uint64_t seq;
    std::function<void()> fn;
    bool operator>(const Timer& o) const { return when != o.when ? when > o.when : seq > o.seq; }
  };
  void RunDueTimers();
  int NextTimeout() const;

  int epoll_fd_ = -1;
  int signal_fd_ = -1;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
  uint64_t timer_seq_ = 0;
};

}  // namespace camsim
