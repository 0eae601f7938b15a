#pragma once
// The application object: start-up (InitInstance) prepares the process and the toolkit,
// creates the main window with its view, shows it and posts the first quick discovery;
// shutdown (ExitInstance) runs after the main window is gone. The windows' language is
// chosen at start-up (app/AppTranslations.h); the C library's numbers stay in the C locale.
//
// A termination signal (SIGTERM, SIGINT, SIGHUP) becomes a close request of the main window
// on the UI thread, which also ends a discovery whose modal progress dialog is open.
// UI thread only, except the signal handler, which only writes one byte to a pipe.

#include <QApplication>
#include <memory>

class QSocketNotifier;

namespace orv {

class CMainFrame;
class CameraSession;

class COrvandelApp : public QApplication {
  Q_OBJECT

 public:
  COrvandelApp(int& argc, char** argv);
  ~COrvandelApp() override;

  // True when the main window is up and the event loop may run.
  bool InitInstance();
  // Destroys the main window if it still exists, then releases what start-up took.
  int ExitInstance(int exit_code = 0);

  CMainFrame* MainFrame() const { return frame_.get(); }

  // No privilege to request on this platform: reports false, as a refused request would.
  static bool RequestTcbPrivilege();
  // The host-firewall exception for the program. Its outcome never stops start-up.
  // Virtual so that tests can keep the host's firewall out of their way.
  virtual void AddFirewallException();

 private:
  void InstallTerminationHandlers();
  void RemoveTerminationHandlers();
  void OnTerminationRequested();

  // The session outlives the window on it (members go in reverse order).
  std::unique_ptr<CameraSession> session_;
  std::unique_ptr<CMainFrame> frame_;
  QSocketNotifier* signal_notifier_ = nullptr;
};

}  // namespace orv
