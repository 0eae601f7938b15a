#include "ui/UiMessenger.h"

#include <QThread>

namespace orv {

UiMessenger::UiMessenger(QObject* receiver) : QObject(receiver) {}

UiMessenger::~UiMessenger() {
  // No sender may be left waiting on a messenger that no longer exists.
  CancelSends();
}

void UiMessenger::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      this, [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

bool UiMessenger::Send(std::function<bool()> fn) {
  if (QThread::currentThread() == thread()) {
    if (IsCancelled()) return false;
    return fn();
  }
  BlockingSends::SendPtr send = sends_.Open();
  if (!send) return false;
  QMetaObject::invokeMethod(
      this,
      [this, send, fn = std::move(fn)] {
        if (!sends_.Begin(send)) return;
        // Once fn has run its result stands, even if a cancel came meanwhile.
        sends_.Finish(send, fn());
      },
      Qt::QueuedConnection);
  return sends_.Wait(send);
}

void UiMessenger::CancelSends() { sends_.Cancel(); }

bool UiMessenger::IsCancelled() { return sends_.IsCancelled(); }

size_t UiMessenger::PendingSends() { return sends_.Pending(); }

}  // namespace orv
