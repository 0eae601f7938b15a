#pragma once
// The modal progress dialog of a discovery (dialog 321). It shows a banner with the last
// camera found, a marquee bar and a second line ("Retry ( %d / %d )", written by the
// frame), offers no way to close it, and ends itself: every 100 ms it asks the engine
// whether discovery is still busy; when not, it emits DiscoveryOver() (the frame connects
// it queued and then stops the engine and sorts the list) and accepts.
// The engine is not owned and must outlive the dialog. UI thread only.

#include <QBasicTimer>
#include <QDialog>
#include <QPixmap>

namespace orv {
class DiscoveryEngine;
}
class CBCGPProgressCtrlEx;
class QLabel;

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

 Q_SIGNALS:
  void DiscoveryOver();

 public Q_SLOTS:
  void reject() override;  // refused: only the end of discovery closes the dialog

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
  QLabel* percent_ = nullptr;
  QLabel* message2_ = nullptr;
};
