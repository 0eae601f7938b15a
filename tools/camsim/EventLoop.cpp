#include "EventLoop.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace camsim {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

EventLoop::~EventLoop() {
  if (signal_fd_ >= 0) ::close(signal_fd_);
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
}

bool EventLoop::Open(std::string& error) {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd_ < 0) {
    error = std::string("epoll: ") + std::strerror(errno);
    return false;
  }
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal_fd_ = signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
  Add(signal_fd_, EPOLLIN, kSignalTag);
  return true;
}

void EventLoop::Add(int fd, uint32_t events, uint64_t tag) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = tag;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
}

void EventLoop::Modify(int fd, uint32_t events, uint64_t tag) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = tag;
  epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &ev);
}

void EventLoop::Schedule(int64_t delay_ms, std::function<void()> fn) {
  timers_.push(Timer{NowMs() + delay_ms, timer_seq_++, std::move(fn)});
}

void EventLoop::RunDueTimers() {
  const int64_t now = NowMs();
  while (!timers_.empty() && timers_.top().when <= now) {
    std::function<void()> fn = timers_.top().fn;
    timers_.pop();
    fn();
  }
}

int EventLoop::NextTimeout() const {
  if (timers_.empty()) return -1;
  const int64_t wait = timers_.top().when - NowMs();
  return wait < 0 ? 0 : static_cast<int>(std::min<int64_t>(wait, 60000));
}

int EventLoop::Run(const std::function<void(uint64_t tag, uint32_t events)>& dispatch) {
  std::vector<epoll_event> events(256);
  bool stopping = false;
  while (!stopping) {
    const int n = epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()), NextTimeout());
    if (n < 0 && errno != EINTR) return 1;
    for (int i = 0; i < n; ++i) {
      const epoll_event& e = events[static_cast<size_t>(i)];
      if (e.data.u64 == kSignalTag)
        stopping = true;
      else
        dispatch(e.data.u64, e.events);
    }
    RunDueTimers();
  }
  return 0;
}

}  // namespace camsim
