#pragma once
// Carries the engine's and the jobs' messages to a window on the UI thread.
//
// Post(fn): fn runs later on the receiver's thread, in posting order; dropped when the
// receiver is gone. Send(fn): the calling thread blocks until the receiver's thread has run
// fn, and gets fn's result. A send from the receiver's own thread runs fn in place.
//
// Shutdown: a thread that sends to the UI thread must never meet a UI thread that waits for
// it (StopDiscovery, StopPool join those threads). So the owner calls CancelSends() first:
// every pending send whose fn has not started returns false at once and its fn never runs, and every later
// send returns false without queueing anything. Posts are not affected by the cancel; they
// die with the receiver (the messenger is the receiver's child and the invoke's context).
//
// A sender may still be inside Send when the messenger goes (the window is destroyed while
// a worker is between opening its send and waiting for it): the bookkeeping is shared with
// every send under way and the send travels with the application object as its context, so
// the sender only ever meets a cancelled send, never a freed messenger.
//
// Threads: Post, Send and IsCancelled from any thread; CancelSends from any thread (in the
// app: the UI thread). The send/cancel bookkeeping is the core's BlockingSends (tested
// without Qt); this class only carries the sends over the Qt event loop.

#include <QObject>
#include <functional>
#include <memory>

#include "base/BlockingSends.h"

namespace orv {

class UiMessenger : public QObject {
  Q_OBJECT

 public:
  explicit UiMessenger(QObject* receiver);
  ~UiMessenger() override;

  void Post(std::function<void()> fn);
  // Result of fn, or false when the sends are cancelled (before or while waiting).
  bool Send(std::function<bool()> fn);
  void CancelSends();
  bool IsCancelled();
  // Sends that are waiting for the receiver's thread at this moment (tests, shutdown checks).
  size_t PendingSends();

 private:
  const std::shared_ptr<BlockingSends> sends_ = std::make_shared<BlockingSends>();
};

}  // namespace orv
