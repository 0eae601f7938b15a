#pragma once
// Lets the window manager's close request reach a window while a modal dialog blocks it.
//
// Qt drops a close request (WM_DELETE_WINDOW) for a window that an application-modal
// dialog blocks, so the main window's close box, Alt+F4 on it and `wmctrl -c` would do
// nothing while a progress dialog, a message box or a file dialog is open. This filter
// sees the request on X11 before Qt drops it and closes the window through QWidget::close
// instead (posted, on the UI thread), which runs its closeEvent as an unblocked request
// does. Elsewhere (other platforms, no modal dialog) it leaves every event alone.
//
// Install on the UI thread with the application's installNativeEventFilter; the window is
// not owned (a guarded pointer). UI thread only.

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <cstdint>

class QWidget;

namespace orv {

class ModalCloseFilter : public QAbstractNativeEventFilter {
 public:
  explicit ModalCloseFilter(QWidget* window);
  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  QPointer<QWidget> window_;
  uint32_t wm_protocols_ = 0;  // X atoms; 0 when not on X11
  uint32_t wm_delete_window_ = 0;
};

}  // namespace orv
