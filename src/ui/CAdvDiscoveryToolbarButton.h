#pragma once
// The toolbar item of command 32797: an edit box (CBCGPEditEx) with a drop-down button
// whose popup is a fresh CAdvDiscoveryDlg, filled with the choice of the last discovery
// it started (the frame keeps that choice with the layout). The frame puts it in the toolbar in place of
// the command's own button (QToolBar::addWidget) and connects RetryDiscoveryRequested
// queued. It follows the command action's text, tooltip and enabled state.
// UI thread only; the popup is owned by this widget while open and deleted on close.

#include <QPointer>
#include <QWidget>

class QAction;

namespace orv {

class CAdvDiscoveryDlg;
class CBCGPEditEx;

class CAdvDiscoveryToolbarButton : public QWidget {
  Q_OBJECT

 public:
  explicit CAdvDiscoveryToolbarButton(QAction* command_action, QWidget* parent = nullptr);
  ~CAdvDiscoveryToolbarButton() override;

  CBCGPEditEx* EditBox() const { return edit_; }
  // Opens the popup below the edit box, as the drop-down button does (command 32797).
  void OpenPopup();
  CAdvDiscoveryDlg* Popup() const { return popup_; }  // the open popup, or null
  // The choice the next popup opens with: full info clear and one pass until set, then the
  // last one that started a discovery.
  void SetLastChoice(int full_info, int retry_count);
  int LastFullInfo() const { return last_full_info_; }
  int LastRetryCount() const { return last_retry_count_; }

  QSize sizeHint() const override;

 Q_SIGNALS:
  void RetryDiscoveryRequested(int full_info, int retry_count);

 private:
  void SyncWithAction();

  QPointer<QAction> action_;
  CBCGPEditEx* edit_ = nullptr;
  QAction* drop_down_ = nullptr;
  QPointer<CAdvDiscoveryDlg> popup_;
  int last_full_info_ = 0;
  int last_retry_count_ = 1;
};

}  // namespace orv
