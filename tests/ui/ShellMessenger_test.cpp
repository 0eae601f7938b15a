// The messaging layer between the engine's threads and the UI thread: posts and sends
// land on the receiver's thread, and a cancel releases every sender without running it.

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "ui/UiMessenger.h"

using orv::UiMessenger;

namespace {

// Waits, without running the event loop, until the messenger has `n` sends waiting.
bool WaitForPending(UiMessenger& messenger, size_t n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (messenger.PendingSends() != n) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

class ShellMessengerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void SendRunsOnReceiverThreadAndReturnsResult_data() {
    QTest::addColumn<bool>("result");
    QTest::newRow("true") << true;
    QTest::newRow("false") << false;
  }
  void SendRunsOnReceiverThreadAndReturnsResult() {
    QFETCH(bool, result);
    QObject receiver;
    auto* messenger = new UiMessenger(&receiver);
    std::atomic<bool> done{false};
    bool got = !result;
    QThread* ran_on = nullptr;
    std::thread sender([&] {
      got = messenger->Send([&] {
        ran_on = QThread::currentThread();
        return result;
      });
      done = true;
    });
    QTRY_VERIFY(done.load());
    sender.join();
    QCOMPARE(got, result);
    QCOMPARE(ran_on, receiver.thread());
  }

  void PostsRunInOrderOnReceiverThread() {
    QObject receiver;
    auto* messenger = new UiMessenger(&receiver);
    std::vector<int> seen;
    std::thread poster([&] {
      for (int i = 0; i < 100; ++i) messenger->Post([&seen, i] { seen.push_back(i); });
    });
    poster.join();
    QVERIFY(seen.empty());  // nothing runs on the posting thread
    QTRY_COMPARE(seen.size(), size_t{100});
    for (int i = 0; i < 100; ++i) QCOMPARE(seen[i], i);
  }

  void CancelReleasesBlockedSenderWithoutRunningIt() {
    QObject receiver;
    auto* messenger = new UiMessenger(&receiver);
    bool ran = false;
    bool got = true;
    // The UI thread does not run its loop here, as when it waits for the engine's threads.
    std::thread sender([&] {
      got = messenger->Send([&] {
        ran = true;
        return true;
      });
    });
    QVERIFY(WaitForPending(*messenger, 1));
    messenger->CancelSends();
    sender.join();
    QCOMPARE(got, false);
    QCOMPARE(messenger->PendingSends(), size_t{0});
    QCoreApplication::processEvents();
    QCOMPARE(ran, false);
  }

  void SendAfterCancelFailsAtOnce() {
    QObject receiver;
    auto* messenger = new UiMessenger(&receiver);
    messenger->CancelSends();
    bool ran = false;
    bool got = true;
    std::thread sender([&] { got = messenger->Send([&] { return ran = true; }); });
    sender.join();  // returns without the UI thread doing anything
    QCOMPARE(got, false);
    QCoreApplication::processEvents();
    QCOMPARE(ran, false);
    // A send from the receiver's own thread is refused too once cancelled.
    QCOMPARE(messenger->Send([&] { return ran = true; }), false);
    QCOMPARE(ran, false);
  }

  void SendOnReceiverThreadRunsInPlace() {
    QObject receiver;
    auto* messenger = new UiMessenger(&receiver);
    int calls = 0;
    QCOMPARE(messenger->Send([&] { return ++calls == 1; }), true);
    QCOMPARE(calls, 1);
  }

  void ResultStandsWhenCancelledFromInsideTheHandler() {
    // A handler that took ownership (true) must not be reported as refused, even if the
    // shutdown began while it ran.
    QObject receiver;
    auto* messenger = new UiMessenger(&receiver);
    std::atomic<bool> done{false};
    bool got = false;
    std::thread sender([&] {
      got = messenger->Send([&] {
        messenger->CancelSends();
        return true;
      });
      done = true;
    });
    QTRY_VERIFY(done.load());
    sender.join();
    QCOMPARE(got, true);
    QVERIFY(messenger->IsCancelled());
  }

  void DestroyedMessengerReleasesSendersAndDropsPosts() {
    auto* receiver = new QObject;
    auto* messenger = new UiMessenger(receiver);
    bool ran = false;
    bool got = true;
    std::thread sender([&] { got = messenger->Send([&] { return ran = true; }); });
    QVERIFY(WaitForPending(*messenger, 1));
    messenger->Post([&] { ran = true; });
    delete receiver;
    sender.join();
    QCOMPARE(got, false);
    QCoreApplication::processEvents();
    QCOMPARE(ran, false);
  }
};

QTEST_MAIN(ShellMessengerTest)
#include "ShellMessenger_test.moc"
