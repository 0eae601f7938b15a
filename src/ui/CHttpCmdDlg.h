#pragma once
// Dialog 320: one free HTTP GET, whose path and query the user types, sent to every camera
// chosen when the dialog opened; the answers of all of them collected in one text box.
//
// The jobs read the text of their Send from sent_path_, a copy made at Send that is
// replaced only by the next Send, and a Send is refused while jobs of the previous one
// are still outstanding; the dialog cannot close while the command pool works, so the
// copy outlives every job that reads it.
//
// Threads: UI thread, except CommandLog, which workers call and which only posts.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <string>
#include <vector>

#include "discovery/CameraRecord.h"
#include "http/DeviceCommands.h"

class QPlainTextEdit;
class QPushButton;

namespace orv {

class CBCGPEditEx;
class CMainFrame;

class CHttpCmdDlg : public QDialog, public CommandLogReceiver {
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

  // CommandLogReceiver (worker threads): posts to the UI thread.
  void CommandLog(std::string log) override;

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
  std::string sent_path_;
};

}  // namespace orv
