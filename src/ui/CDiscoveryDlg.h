#pragma once
// The modal progress dialog of a discovery (dialog 321). It shows a banner with the last
// camera found, a marquee bar, a second line ("Retry ( %d / %d )", written by the frame)
// and a Stop button. It ends itself: every 100 ms it asks the engine whether discovery is
// still busy; when not, it emits DiscoveryOver() (the frame then, once the dialog has
// returned, stops the engine and sorts the list) and accepts. Stop, Esc and the window manager's
// close ask the engine to stop (the cameras found so far stay); the dialog then ends at
// the next tick that finds the engine idle.
// The engine is not owned and must outlive the dialog. UI thread only.

#include <QBasicTimer>
#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

namespace orv {

class CBCGPProgressCtrlEx;
class DiscoveryEngine;

class CDiscoveryDlg : public QDialog {
  Q_OBJECT

 public:
  CDiscoveryDlg(const QString& title, orv::DiscoveryEngine* engine, const QPixmap& banner, int full_info,
                int retry_count, QWidget* parent = nullptr);
  ~CDiscoveryDlg() override;

  int RetryCount() const { return retry_count_; }
  int FullInfo() const { return full_info_; }
  void SetCurrentCameraText(const QString& text);  // and repaints the banner at once
  QString CurrentCameraText() const { return current_camera_; }
  QString BannerText() const;
  void SetSecondLine(const QString& text);
  QString SecondLine() const;
  int BannerHeight() const;  // logical pixels; 0 without an image
  QPushButton* StopButton() const { return stop_; }
  bool IsStopping() const { return stopping_; }
  // What Stop, Esc and the close request do (once).
  void Stop();

 Q_SIGNALS:
  void DiscoveryOver();

 public Q_SLOTS:
  void reject() override;  // Esc: Stop; the dialog ends with the discovery

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QRect Dlu(int x, int y, int w, int h) const;

  orv::DiscoveryEngine* engine_;
  QPixmap banner_;
  int full_info_;
  int retry_count_;
  QString current_camera_;
  bool finishing_ = false;
  QBasicTimer poll_timer_;
  QLabel* message_ = nullptr;
  CBCGPProgressCtrlEx* progress_ = nullptr;
  QPushButton* stop_ = nullptr;
  bool stopping_ = false;
  QLabel* percent_ = nullptr;
  QLabel* message2_ = nullptr;
};

}  // namespace orv
