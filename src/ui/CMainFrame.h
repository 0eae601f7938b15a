#pragma once
// The main window. Owns, for the whole run: the discovery engine, the record list (which
// owns every CameraRecord) and its lock, the view (which holds the command batch under
// way), the menu bar, the toolbar, the status bar and the configuration pane. Turns the
// discovery commands into engine runs with the modal progress dialog and feeds the list
// with what the engine reports.
//
// Threads:
// - Everything but the DiscoveryReceiver calls runs on the UI thread.
// - IsNewCamera runs on the engine's dispatcher thread and reads the record list under
//   record_lock_; the UI thread takes the same lock to append and to delete records.
// - DeliverCamera and PassStarted are synchronous sends through messenger_ (they block the
//   engine's thread until the UI thread has handled them); CameraUpdated is a post.
// - Shutdown (on close, at the latest in the destructor) cancels the messenger's sends
//   first, so no engine thread stays blocked on the UI thread, then stops the view's batch,
//   the snapshot runs and the engine (all join their threads), clears the view and deletes
//   the records. A discovery cancels the snapshot runs before it empties the list.

#include <QMainWindow>
#include <QPixmap>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/WorkerPool.h"
#include "discovery/DiscoveryEngine.h"
#include "discovery/DiscoveryReceiver.h"
#include "model/CameraIndex.h"
#include "model/CameraRecord.h"
#include "ops/CameraSession.h"
#include "ops/DeviceCommands.h"
#include "ui/CommandTarget.h"

class QAction;
class QToolBar;
class QDockWidget;
class QTimer;
class QLabel;
class QToolButton;
class QScrollArea;

namespace orv {

class CAdvDiscoveryToolbarButton;
class CBCGPRibbonStatusBarEx;
class CConfigDlgBar;
class CDiscoveryDlg;
class COrvandelView;
class CHttpCmdDlg;
class CredentialStore;
class CSnapshotPane;
class SnapshotLoader;
class UiMessenger;

class CMainFrame : public QMainWindow, public CommandTarget, public DiscoveryReceiver {
  Q_OBJECT

 public:
  // A window on `session` (the app's), which must outlive it; without one the window makes
  // a session of its own.
  explicit CMainFrame(QWidget* parent = nullptr);
  explicit CMainFrame(CameraSession& session, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // "Orvandel v<file version>" when the executable's version block reads, else "Orvandel".
  static QString FrameTitle();
  // Where the window layout is kept: <config dir>/Orvandel.conf.
  static QString LayoutSettingsPath();

  // Every command the window has, in toolbar order then the others (what customisation
  // offers), and the main toolbar as it comes (0 = separator; what "Reset" restores).
  static std::vector<int> CommandIds();
  static std::vector<int> DefaultToolBarCommands();

  // CommandTarget
  QAction* CommandAction(int id) override;
  bool IsBatchIdle() override;
  bool CanCommandSelection() override;
  void PostCommand(int id) override;
  // A discovery may start: no camera of a batch under way is still in its command (checks
  // that wait for cameras to come back do not hold it up).
  bool CanDiscover();

  // DiscoveryReceiver (engine threads)
  bool IsNewCamera(const CameraRecord& record) override;
  CameraId DeliverCamera(CameraRecordPtr record) override;
  void CameraUpdated(const CameraUpdate& update) override;
  void PassStarted(int pass) override;

  // The command table: one place that maps command ids to handlers.
  void OnCommand(int id);
  // The handlers of the discovery's reports, on the UI thread. Each stands for one case of
  // the original design's discovery message:
  // A new camera (case 0): the id the session's list gave it, 0 when refused.
  CameraId OnCameraFound(CameraRecordPtr record);
  // What was learned since about a listed camera (case 1): written here, then shown.
  void OnCameraUpdated(const CameraUpdate& update);
  // Broadcast pass `pass` (from 1) begins (case 2).
  void OnPassStarted(int pass);
  // The discovery is over (case 3): stops the engine and sorts the list by IP.
  void OnDiscoveryOver();
  // The advanced discovery popup's retry request (the retry-discovery message of the
  // original design).
  void OnRetryDiscovery(int full_info, int retry_count);
  void RunDiscovery(int full_info, int retry_count);

  // Stops everything that runs (idempotent): cancel sends, StopBatch, StopDiscovery,
  // ClearCameras, delete the records.
  void Shutdown();
  // A termination signal: closes at once, without the question a user's close request
  // gets while device commands run.
  void Terminate();
  // The question before a user's close ends running device commands; true to go on.
  // "N cameras are still receiving firmware. Quit anyway?" (No by default for firmware).
  bool ConfirmQuitWhileCommandsRun();

  COrvandelView* View() const { return view_; }
  CBCGPRibbonStatusBarEx* StatusBar() const { return status_bar_; }
  CConfigDlgBar* ConfigPane() const { return config_pane_; }
  QDockWidget* ConfigDock() const { return config_dock_; }
  QToolBar* MainToolBar() const { return toolbar_; }
  CAdvDiscoveryToolbarButton* AdvDiscoveryButton() const { return adv_button_; }
  CDiscoveryDlg* ProgressDialog() const { return progress_dialog_; }
  const QPixmap& BannerImage() const { return banner_; }
  DiscoveryEngine& Engine() { return session_->Engine(); }
  UiMessenger* Messenger() const { return messenger_; }
  size_t RecordCount();
  std::vector<CameraRecord*> Records();

  // The kind of the command batch under way, none between batches (until the view has
  // handled the batch's end).
  std::optional<CommandKind> BatchKind() const;

  bool IsShutDown() const { return shut_down_; }
  // Whether command jobs check their change (toggle 32802, kept in the settings; on by
  // default), and how long a check waits for a camera (setting Check/limitSeconds, 300).
  bool ChecksEnabled() const;
  void SetChecksEnabled(bool on);
  int CheckLimitSeconds() const;
  // Whether the session's requests try HTTPS on port 443 first (toggle 32804, kept in the
  // settings as Connection/httpsFirst; off by default). Applied to the session at start and
  // at every change.
  bool HttpsFirst() const;
  void SetHttpsFirst(bool on);
  // Whether the list shows each camera's snapshot (toggle 32830 on the toolbar, kept in the
  // settings as View/snapshots; off by default). On, the "Snapshot" column and the image
  // pane below the configuration show, the listed cameras' images are fetched now and
  // after each discovery; off, the runs under way are cancelled.
  bool SnapshotsShown() const;
  void SetSnapshotsShown(bool on);
  // Command 32831: fetches the selected cameras' images again.
  void RefreshSelectedSnapshots();
  SnapshotLoader* Snapshots() const { return snapshots_; }
  CSnapshotPane* SnapshotPane() const { return snapshot_pane_; }
  // After a batch or a discovery: when cameras refused since were refused for a changed
  // certificate key, one dialog lists them all (CKeyChangedDlg); accepted, their pins are
  // forgotten (nothing is sent again). Nothing while another such dialog is open.
  void ShowKeyRefusals();
  // The user's word that the cameras of `keys` (MACs, or addresses for cameras without one)
  // may get the password as Basic over plain HTTP: for this session, and with `remember`
  // kept in the settings (Credentials/plainBasic, a list of keys; no secret) for later runs.
  void AllowPlainBasic(const std::vector<std::string>& keys, bool remember);
  // The open HTTP command dialog (command 32800), null while none is open.
  CHttpCmdDlg* HttpCommandDialog() const { return http_dialog_; }
  // Where the cameras' password is kept (the desktop's secret store unless replaced).
  void SetCredentialStore(std::unique_ptr<CredentialStore> store);
  CredentialStore* GetCredentialStore() const { return credential_store_.get(); }
  CameraSession& Session() { return *session_; }

  // Re-evaluates the enabled state of the commands (also run by a short idle timer).
  void UpdateCommandStates();
  // Opens the toolbar customisation dialog (command 126).
  void CustomizeToolbars();
  // A new user toolbar with its customise button; restored ones pass their object name.
  QToolBar* CreateUserToolBar(const QString& title, const QString& object_name = {});
  void DeleteUserToolBar(QToolBar* bar);
  const std::vector<QToolBar*>& UserToolBars() const { return user_toolbars_; }
  // The action that stands for a command on a toolbar (the retry-mode widget on the main one).
  QAction* ToolBarAction(QToolBar* bar, int id);
  // A command's entry in the menu bar (null for a command without one). It is enabled and
  // checked as the command's action is, and triggering it triggers that action.
  QAction* MenuAction(int id) const;

  // The toolbars' right-click menu: the dock and toolbar switches, then "Customize...".
  QMenu* createPopupMenu() override;

  // Window layout between runs (QSettings, application "Orvandel").
  void SaveLayout();
  void RestoreLayout();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateActions();
  void CreateToolBar();
  // File, Camera and Tools: every command once, with mnemonics, and Quit (Ctrl+Q).
  void CreateMenuBar();
  void CreateStatusBar();
  void CreateConfigPane();
  void DeleteRecords();
  void OnWebViewer();
  void OnIpUpdate();
  void OpenHttpCommandDialog();
  void EditDeviceCredentials();
  void ThrottlePainting();
  void FetchListedSnapshots(bool only_missing);
  void ShowSelectedSnapshot();
  void ShowSnapshotPane(bool on);

  COrvandelView* view_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  CAdvDiscoveryToolbarButton* adv_button_ = nullptr;
  QAction* adv_action_ = nullptr;  // the toolbar's widget action for adv_button_
  CBCGPRibbonStatusBarEx* status_bar_ = nullptr;
  // In the status bar while checks wait: "Checking N cameras" and the button for 32803.
  QLabel* checking_label_ = nullptr;
  QToolButton* stop_checking_button_ = nullptr;
  CConfigDlgBar* config_pane_ = nullptr;
  // While snapshots are on, the dock's widget: config_pane_ and below it snapshot_pane_.
  QScrollArea* snapshot_scroll_ = nullptr;
  CSnapshotPane* snapshot_pane_ = nullptr;
  SnapshotLoader* snapshots_ = nullptr;
  QDockWidget* config_dock_ = nullptr;
  CDiscoveryDlg* progress_dialog_ = nullptr;
  QPixmap banner_;
  QTimer* update_timer_ = nullptr;
  QTimer* paint_throttle_ = nullptr;  // running while the list's painting is held back
  UiMessenger* messenger_ = nullptr;
  std::map<int, QAction*> actions_;
  std::map<int, QAction*> menu_actions_;  // children of the menus, by command
  std::vector<QToolBar*> user_toolbars_;
  CHttpCmdDlg* http_dialog_ = nullptr;
  std::unique_ptr<CredentialStore> credential_store_;

  bool shut_down_ = false;
  bool close_pending_ = false;
  bool terminating_ = false;      // a signal asked: no question
  bool asking_to_quit_ = false;   // the question is open; a second request waits for it
  bool key_dialog_open_ = false;  // ShowKeyRefusals' dialog is open
  bool first_shown_ = false;
  std::unique_ptr<class ModalCloseFilter> close_filter_;

  CMainFrame(CameraSession* session, QWidget* parent);
  // The records, the engine and the credentials live in the session. Its engine is stopped
  // by Shutdown (from the destructor) before anything of the window goes.
  CameraSession* session_ = nullptr;
  std::unique_ptr<CameraSession> own_session_;  // when the window made its own
};

}  // namespace orv
