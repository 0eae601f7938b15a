#include "base/BlockingSends.h"

namespace orv {

struct BlockingSends::Send {
  bool running = false;  // the work has begun on the receiver's thread
  bool done = false;
  bool result = false;
};

BlockingSends::SendPtr BlockingSends::Open() {
  auto send = std::make_shared<Send>();
  std::lock_guard<std::mutex> lock(lock_);
  if (cancelled_) return nullptr;
  pending_.insert(send);
  return send;
}

bool BlockingSends::Wait(const SendPtr& send) {
  std::unique_lock<std::mutex> lock(lock_);
  done_cv_.wait(lock, [&] { return send->done; });
  return send->result;
}

bool BlockingSends::Begin(const SendPtr& send) {
  std::lock_guard<std::mutex> lock(lock_);
  // Cancelled meanwhile: the sender has already been released with false.
  if (send->done) return false;
  send->running = true;
  return true;
}

void BlockingSends::Finish(const SendPtr& send, bool result) {
  std::lock_guard<std::mutex> lock(lock_);
  send->result = result;
  send->done = true;
  pending_.erase(send);
  done_cv_.notify_all();
}

void BlockingSends::Cancel() {
  std::lock_guard<std::mutex> lock(lock_);
  cancelled_ = true;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if ((*it)->running) {  // released by its own Finish, with its real result
      ++it;
      continue;
    }
    (*it)->done = true;
    (*it)->result = false;
    it = pending_.erase(it);
  }
  done_cv_.notify_all();
}

bool BlockingSends::IsCancelled() {
  std::lock_guard<std::mutex> lock(lock_);
  return cancelled_;
}

size_t BlockingSends::Pending() {
  std::lock_guard<std::mutex> lock(lock_);
  return pending_.size();
}

}  // namespace orv
