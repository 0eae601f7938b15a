#include "ui/UiMessenger.h"

#include <QCoreApplication>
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
  // From here on nothing of `this` is touched: the messenger may be destroyed meanwhile,
  // which cancels the send (see the header).
  const std::shared_ptr<BlockingSends> sends = sends_;
  QObject* context = this;
  if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == thread()) context = app;
  BlockingSends::SendPtr send = sends->Open();
  if (!send) return false;
  QMetaObject::invokeMethod(
      context,
      [sends, send, fn = std::move(fn)] {
        if (!sends->Begin(send)) return;
        // Once fn has run its result stands, even if a cancel came meanwhile.
        sends->Finish(send, fn());
      },
      Qt::QueuedConnection);
  return sends->Wait(send);
}

void UiMessenger::CancelSends() { sends_->Cancel(); }

bool UiMessenger::IsCancelled() { return sends_->IsCancelled(); }

size_t UiMessenger::PendingSends() { return sends_->Pending(); }

}  // namespace orv
