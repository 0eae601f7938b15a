#pragma once
// The progress bar of a list row's "Cmd Result" cell and of the discovery dialog. It adds
// one behaviour to QProgressBar: while its timer 1 runs, every tick steps the bar.
//
// The bar keeps its own range, step and position (as the classic control does) so that
// stepping and the marquee switch are independent: the marquee shows Qt's busy animation
// and switching it off shows the kept position again.
//
// UI thread only: command jobs never touch it; the frame carries "marquee on, timer 1 on"
// to the UI thread. Destroying the bar while timer 1 runs stops the timer first.

#include <QBasicTimer>
#include <QProgressBar>

namespace orv {

class CBCGPProgressCtrlEx : public QProgressBar {
  Q_OBJECT

 public:
  explicit CBCGPProgressCtrlEx(QWidget* parent = nullptr);
  ~CBCGPProgressCtrlEx() override;

  void SetRange32(int low, int high);
  int RangeLow() const { return low_; }
  int RangeHigh() const { return high_; }
  void SetPos(int pos);  // clamped into the range
  int GetPos() const { return pos_; }
  void SetStep(int step);
  int GetStep() const { return step_; }
  // Advances by the step; past the upper end it starts again from the lower end. Returns
  // the previous position.
  int StepIt();

  void SetMarquee(bool on);
  bool IsMarquee() const { return marquee_; }

  // Timer 1: while it runs the bar steps every period.
  void StartTimer1(int period_ms);
  void KillTimer1();
  bool IsTimer1Running() const { return timer1_.isActive(); }

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void ShowState();

  QBasicTimer timer1_;
  int low_ = 0;
  int high_ = 100;
  int pos_ = 0;
  int step_ = 10;
  bool marquee_ = false;
};

}  // namespace orv
