#include "ui/CBCGPProgressCtrlEx.h"

#include <QTimerEvent>
#include <algorithm>

namespace orv {

CBCGPProgressCtrlEx::CBCGPProgressCtrlEx(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  ShowState();
}

CBCGPProgressCtrlEx::~CBCGPProgressCtrlEx() { KillTimer1(); }

void CBCGPProgressCtrlEx::SetRange32(int low, int high) {
  low_ = low;
  high_ = std::max(low, high);
  pos_ = std::clamp(pos_, low_, high_);
  ShowState();
}

void CBCGPProgressCtrlEx::SetPos(int pos) {
  pos_ = std::clamp(pos, low_, high_);
  ShowState();
}

void CBCGPProgressCtrlEx::SetStep(int step) { step_ = step; }

int CBCGPProgressCtrlEx::StepIt() {
  const int previous = pos_;
  // Wide arithmetic: a hostile step or range must not overflow.
  long long next = static_cast<long long>(pos_) + step_;
  if (next > high_) next = low_ + (next - high_) % (static_cast<long long>(high_ - low_) + 1);
  if (next < low_) next = high_;
  pos_ = static_cast<int>(next);
  ShowState();
  return previous;
}

void CBCGPProgressCtrlEx::SetMarquee(bool on) {
  if (marquee_ == on) return;
  marquee_ = on;
  ShowState();
}

void CBCGPProgressCtrlEx::StartTimer1(int period_ms) { timer1_.start(std::max(1, period_ms), this); }

void CBCGPProgressCtrlEx::KillTimer1() { timer1_.stop(); }

void CBCGPProgressCtrlEx::timerEvent(QTimerEvent* event) {
  QProgressBar::timerEvent(event);
  if (timer1_.isActive() && event->timerId() == timer1_.timerId()) StepIt();
}

void CBCGPProgressCtrlEx::ShowState() {
  if (marquee_) {
    // A range of 0..0 is Qt's busy indicator.
    setRange(0, 0);
  } else {
    setRange(low_, high_);
    setValue(pos_);
  }
}

}  // namespace orv
