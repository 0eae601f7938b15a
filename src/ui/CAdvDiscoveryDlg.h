#pragma once
// The popup of the advanced discovery (dialog 319): full info or not, and a retry count
// of 1 to 99. "Discovery" or Enter anywhere in it emits RetryDiscoveryRequested (the
// frame connects it queued and runs the discovery) and closes it; "Cancel" closes it
// without asking anything. UI thread only.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace orv {

class CAdvDiscoveryDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAdvDiscoveryDlg(QWidget* parent = nullptr);
  ~CAdvDiscoveryDlg() override;

  int FullInfo() const;
  int RetryCount() const;  // 1..99
  // Fills the two fields (the last choice); a count outside 1..99 is brought into it.
  void SetChoice(int full_info, int retry_count);
  QLineEdit* RetryEdit() const { return retry_edit_; }

  // What "Discovery" does: emit the request and close as confirmed.
  void StartDiscovery();

 Q_SIGNALS:
  void RetryDiscoveryRequested(int full_info, int retry_count);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRect Dlu(int x, int y, int w, int h) const;
  void OnRetryTextChanged(const QString& text);

  QCheckBox* full_info_ = nullptr;
  QLineEdit* retry_edit_ = nullptr;
  QPushButton* discovery_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool started_ = false;
};

}  // namespace orv
