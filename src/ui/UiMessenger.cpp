#include "ui/UiMessenger.h"

#include <QThread>

namespace orv {

UiMessenger::UiMessenger(QObject* receiver) : QObject(receiver) {}

UiMessenger::~UiMessenger() {
  // No sender may be left waiting on a messenger that no longer exists.
  CancelSends();
}

void UiMessenger::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

bool UiMessenger::Send(std::function<bool()> fn) {
  if (QThread::currentThread() == thread()) {
    if (IsCancelled()) return false;
    return fn();
  }
  auto state = std::make_shared<PendingSend>();
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (cancelled_) return false;
    pending_.insert(state);
  }
  QMetaObject::invokeMethod(
      this,
      [this, state, fn = std::move(fn)] {
        {
          std::lock_guard<std::mutex> lock(lock_);
          // Cancelled meanwhile: the sender has already been released with false.
          if (state->done) return;
          state->running = true;
        }
        // Once fn has run its result stands, even if a cancel came meanwhile: a true
        // result may mean the receiver took ownership of something the sender holds.
        const bool result = fn();
        std::lock_guard<std::mutex> lock(lock_);
        state->result = result;
        state->done = true;
        pending_.erase(state);
        done_cv_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(lock_);
  done_cv_.wait(lock, [&] { return state->done; });
  return state->result;
}

void UiMessenger::CancelSends() {
  std::lock_guard<std::mutex> lock(lock_);
  cancelled_ = true;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if ((*it)->running) {  // released by its own fn's end, with its real result
      ++it;
      continue;
    }
    (*it)->done = true;
    (*it)->result = false;
    it = pending_.erase(it);
  }
  done_cv_.notify_all();
}

bool UiMessenger::IsCancelled() {
  std::lock_guard<std::mutex> lock(lock_);
  return cancelled_;
}

size_t UiMessenger::PendingSends() {
  std::lock_guard<std::mutex> lock(lock_);
  return pending_.size();
}

}  // namespace orv
