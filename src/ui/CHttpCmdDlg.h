#pragma once
// Dialog 320: one free HTTP GET, whose path and query the user types, sent to every camera
// chosen when the dialog opened; the answers of all of them collected in one text box.
//
// A Send starts one batch (the view's, which keeps its own copy of the text) and is refused
// while the previous one runs; the dialog cannot close while a batch runs. The view hands
// each camera's log over as its result arrives.
//
// Threads: UI thread only.

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "model/CameraRecord.h"
#include "ops/DeviceCommands.h"

class QPlainTextEdit;
class QPushButton;

namespace orv {

class CBCGPEditEx;
class CMainFrame;

class CHttpCmdDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CHttpCmdDlg(CMainFrame* frame);
  ~CHttpCmdDlg() override;

  // Filled by the frame before the dialog is shown, in list order.
  std::vector<CameraRecord*> cameras;
  QString path_text;
  QString output_text;

  // Sets the title from the cameras; called when the dialog opens.
  void OnInitDialog();
  void OnSend();
  // A job's command log, handed over whole.
  void OnCommandText(const QString& text);
  // Shows path_text and output_text in the controls (after a batch's summary).
  void RefreshFromData();

  CBCGPEditEx* PathEdit() const { return path_edit_; }
  QPlainTextEdit* OutputEdit() const { return output_edit_; }
  QPushButton* SendButton() const { return send_button_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  // Enter in the path field sends; Enter anywhere else closes (once the results are in).
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool CanClose() const;

  CMainFrame* frame_;
  CBCGPEditEx* path_edit_ = nullptr;
  QPlainTextEdit* output_edit_ = nullptr;
  QPushButton* send_button_ = nullptr;
  QPushButton* close_button_ = nullptr;
  bool initialised_ = false;
};

}  // namespace orv
