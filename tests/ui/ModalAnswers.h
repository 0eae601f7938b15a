#pragma once
// Answers the program's real modal windows as they come, as a user does, for the UI tests
// that run with message-box interception off. Each step is handed the next window shown and
// acts in it (it is called inside that window's own event loop). UI thread only: the
// polling timer lives on the thread that made the object.
//
// BoxClicker takes message boxes only (and keeps their texts); ModalDriver takes any modal
// window (dialogs too), lets a progress box go by itself, and keeps the class of each window
// it met.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <utility>

class BoxClicker : public QObject {
 public:
  using Step = std::function<void(QMessageBox*)>;
  explicit BoxClicker(std::deque<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  bool Done() const { return steps_.empty(); }
  QStringList texts;

  static void Click(QMessageBox* box, QMessageBox::StandardButton which) {
    QTest::mouseClick(box->button(which), Qt::LeftButton);
  }
  // The step that clicks `which`.
  static Step Click(QMessageBox::StandardButton which) {
    return [which](QMessageBox* box) { Click(box, which); };
  }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == answered_ || !box->isVisible() || steps_.empty()) return;
    answered_ = box;
    texts << box->text();
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(box);
  }
  std::deque<Step> steps_;
  QPointer<QMessageBox> answered_;
  QTimer timer_;
};

class ModalDriver : public QObject {
 public:
  using Step = std::function<void(QWidget*)>;
  explicit ModalDriver(std::deque<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  bool Done() const { return steps_.empty(); }
  QStringList seen;  // the class of each modal window met, in order

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == last_ || !modal->isVisible()) return;
    last_ = modal;
    seen << QString::fromLatin1(modal->metaObject()->className());
    // A progress box (a plan being judged, say) goes by itself.
    if (qobject_cast<QProgressDialog*>(modal)) return;
    if (steps_.empty()) return;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(modal);
  }
  std::deque<Step> steps_;
  QPointer<QWidget> last_;
  QTimer timer_;
};
