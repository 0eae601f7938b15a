#include "ui/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "ui/AddressPlanCommand.h"
#include "ui/CAdvDiscoveryDlg.h"  // complete type for the button's QPointer accessor
#include "ui/CAdvDiscoveryToolbarButton.h"
#include "ui/CBCGPRibbonStatusBarEx.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CCredentialsDlg.h"
#include "ui/CDiscoveryDlg.h"
#include "ui/CHttpCmdDlg.h"
#include "ui/CKeyChangedDlg.h"
#include "ui/COrvandelView.h"
#include "ui/CSnapshotPane.h"
#include "ui/CToolbarCustomizeDlg.h"
#include "ui/ExcelExport.h"
#include "ui/KeychainCredentialStore.h"
#include "ui/MessageBox.h"
#include "ui/ModalCloseFilter.h"
#include "ui/ResourceIds.h"
#include "ui/SavedListCommand.h"
#include "ui/SnapshotLoader.h"
#include "ui/TextExportCommand.h"
#include "ui/UiMessenger.h"
#include "ui/UiThread.h"
#include "version/CFileVersionInfo.h"

namespace orv {

namespace {

// Enabled-state re-evaluation, like the framework's idle-time update handlers.
constexpr int kUpdateIntervalMs = 200;
// While cameras pour in, the list and the status bar repaint at most this often: one
// repaint per camera would cost far more than taking the camera.
constexpr int kArrivalRepaintMs = 100;
// Room for the dock's separator, and for a window manager's frame around the window.
constexpr int kDockSeparatorAllowance = 8;
constexpr int kWindowFrameAllowance = 16;

struct CommandInfo {
  int id;
  const char* icon;  // resource path of the toolbar image, or null
};

// Toolbar 311 in order (0 = separator), then the commands that live elsewhere.
constexpr CommandInfo kToolbarCommands[] = {
    {ids::ID_DISCOVERY_QUICK, ":/icons/discovery-quick.svg"},
    {ids::ID_DISCOVERY_FULL, ":/icons/discovery-full.svg"},
    {ids::ID_DISCOVERY_ADVANCED, ":/icons/discovery-advanced.svg"},
    {ids::ID_WEB_VIEWER, ":/icons/web-viewer.svg"},
    {0, nullptr},
    {ids::ID_EXPORT_TEXT, ":/icons/export-text.svg"},
    {ids::ID_EXPORT_EXCEL, ":/icons/export-excel.svg"},
    {0, nullptr},
    {ids::ID_REBOOT, ":/icons/reboot.svg"},
    {ids::ID_FACTORY_DEFAULT, ":/icons/factory-default.svg"},
    {ids::ID_FIRMWARE_UPDATE, ":/icons/firmware-update.svg"},
    {0, nullptr},
    {ids::ID_DEVICE_CREDENTIALS, ":/icons/credentials.svg"},
    {ids::ID_VERIFY_CHANGES, ":/icons/verify-changes.svg"},
    {0, nullptr},
    {ids::ID_SNAPSHOTS, ":/icons/snapshot.svg"},
};
constexpr CommandInfo kOtherCommands[] = {
    {ids::ID_IP_UPDATE, ":/icons/ip-update.svg"},
    {ids::ID_HTTP_COMMAND, ":/icons/http-command.svg"},
    {ids::ID_TOOLBAR_CUSTOMIZE, ":/icons/customize.svg"},
    {ids::ID_STOP_CHECKING, ":/icons/stop-checking.svg"},
    {ids::ID_HTTPS_FIRST, ":/icons/https-first.svg"},
    {ids::ID_SET_TIME, ":/icons/set-time.svg"},
    {ids::ID_APPLY_ADDRESS_PLAN, ":/icons/address-plan.svg"},
    {ids::ID_CHANGE_PASSWORD, ":/icons/change-password.svg"},
    {ids::ID_SAVE_LIST, ":/icons/save-list.svg"},
    {ids::ID_COMPARE_LIST, ":/icons/compare-list.svg"},
    {ids::ID_CLEAR_COMPARISON, ":/icons/clear-comparison.svg"},
    {ids::ID_REFRESH_SNAPSHOTS, ":/icons/refresh-snapshots.svg"},
};

const char kSettingsGeometry[] = "MainFrame/geometry";
const char kSettingsState[] = "MainFrame/state";
const char kSettingsDiscoveryProtocol[] = "Discovery/protocol";
const char kSettingsUserToolBars[] = "MainFrame/userToolBars";
const char kSettingsToolBarCommands[] = "MainFrame/toolBarCommands/";
const char kSettingsCheckEnabled[] = "Check/enabled";
const char kSettingsCheckLimit[] = "Check/limitSeconds";
const char kSettingsPlainBasic[] = "Credentials/plainBasic";
const char kSettingsHttpsFirst[] = "Connection/httpsFirst";
const char kSettingsSnapshots[] = "View/snapshots";
const char kSettingsAdvancedFullInfo[] = "Discovery/advancedFullInfo";
const char kSettingsAdvancedRetryCount[] = "Discovery/advancedRetryCount";

QSettings LayoutSettings() { return QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat); }

QPixmap RenderBanner(qreal dpr) {
  // Drawn at the screen's pixel density so the banner stays crisp on high-DPI screens.
  QPixmap pixmap(QSize(ids::kBannerWidth, ids::kBannerHeight) * dpr);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(QStringLiteral(":/banner.svg"));
  QPainter painter(&pixmap);
  if (renderer.isValid()) renderer.render(&painter);
  painter.end();
  pixmap.setDevicePixelRatio(dpr);
  return pixmap;
}

}  // namespace

QString CMainFrame::LayoutSettingsPath() {
  // The per-user settings of the application, with no organisation level in between
  // (an empty organisation would otherwise become a folder of its own).
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
         QString::fromUtf8(ids::kAppName) + QStringLiteral(".conf");
}

QString CMainFrame::FrameTitle() {
  QString title = QString::fromUtf8(ids::kAppName);
  CFileVersionInfo info;
  if (info.ReadFromModule()) title += QStringLiteral(" v") + QString::fromStdWString(info.GetFileVersion());
  return title;
}

std::vector<int> CMainFrame::CommandIds() {
  std::vector<int> out;
  for (const CommandInfo& info : kToolbarCommands)
    if (info.id) out.push_back(info.id);
  for (const CommandInfo& info : kOtherCommands) out.push_back(info.id);
  return out;
}

std::vector<int> CMainFrame::DefaultToolBarCommands() {
  std::vector<int> out;
  for (const CommandInfo& info : kToolbarCommands) out.push_back(info.id);
  return out;
}

CMainFrame::CMainFrame(QWidget* parent) : CMainFrame(nullptr, parent) {}

CMainFrame::CMainFrame(CameraSession& session, QWidget* parent) : CMainFrame(&session, parent) {}

CMainFrame::CMainFrame(CameraSession* session, QWidget* parent) : QMainWindow(parent) {
  if (!session) {
    own_session_ = std::make_unique<CameraSession>();
    session = own_session_.get();
  }
  session_ = session;
  setObjectName(QStringLiteral("CMainFrame"));
  setWindowTitle(FrameTitle());
  setWindowIcon(QIcon(QStringLiteral(":/orvandel.svg")));
  setAttribute(Qt::WA_DeleteOnClose, false);
  messenger_ = new UiMessenger(this);
  credential_store_ = std::make_unique<KeychainCredentialStore>();
  CCredentialsDlg::LoadStoredCredentials(*credential_store_, session_->Credentials());
  for (const QString& key : LayoutSettings().value(kSettingsPlainBasic).toStringList())
    session_->Credentials().AllowPlainBasic(key.toStdString(), true);
  banner_ = RenderBanner(devicePixelRatioF());

  // Toolbars and the pane may dock on any side the kit allows; the pane itself left/right.
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  CreateActions();
  session_->SetHttpsFirst(HttpsFirst());
  CreateMenuBar();
  CreateToolBar();
  CreateStatusBar();
  view_ = new COrvandelView(this);
  setCentralWidget(view_);
  view_->List()->SetCheckColumnShown(ChecksEnabled());
  snapshots_ = new SnapshotLoader(*session_, view_->List(), this);
  CreateConfigPane();
  connect(view_->List(), &CCameraListCtrl::SelectionChanged, this, &CMainFrame::ShowSelectedSnapshot);
  connect(snapshots_, &SnapshotLoader::SnapshotShown, this, [this](const CameraRecord* record) {
    const std::vector<CameraRecord*> selected = view_->List()->SelectedRecords();
    if (!selected.empty() && selected.front() == record) ShowSelectedSnapshot();
  });
  SetSnapshotsShown(SnapshotsShown());

  update_timer_ = new QTimer(this);
  update_timer_->setInterval(kUpdateIntervalMs);
  connect(update_timer_, &QTimer::timeout, this, &CMainFrame::UpdateCommandStates);
  update_timer_->start();
  paint_throttle_ = new QTimer(this);
  paint_throttle_->setSingleShot(true);
  paint_throttle_->setInterval(kArrivalRepaintMs);
  connect(paint_throttle_, &QTimer::timeout, this, [this] {
    view_->setUpdatesEnabled(true);  // each schedules one full repaint
    status_bar_->setUpdatesEnabled(true);
  });
  UpdateCommandStates();
  // Wide enough for all ten columns beside the docked pane, as far as the screen allows
  // (the window manager's frame included).
  int width = view_->List()->FullWidth() + config_dock_->sizeHint().width() + kDockSeparatorAllowance;
  int height = 640;
  if (QScreen* shown_on = screen()) {
    const QRect room = shown_on->availableGeometry();
    width = std::min(width, room.width() - kWindowFrameAllowance);
    height = std::min(height, room.height() - kWindowFrameAllowance);
  }
  resize(width, height);

  close_filter_ = std::make_unique<ModalCloseFilter>(this);
  qApp->installNativeEventFilter(close_filter_.get());
}

CMainFrame::~CMainFrame() {
  qApp->removeNativeEventFilter(close_filter_.get());
  Shutdown();
}

void CMainFrame::CreateActions() {
  auto make = [this](const CommandInfo& info) {
    auto* action = new QAction(ids::CommandText(info.id), this);
    action->setData(info.id);
    action->setObjectName(ids::CommandName(info.id));
    action->setToolTip(ids::CommandText(info.id));
    if (info.icon) action->setIcon(QIcon(QString::fromUtf8(info.icon)));
    connect(action, &QAction::triggered, this, [this, id = info.id] { OnCommand(id); });
    actions_[info.id] = action;
  };
  for (const CommandInfo& info : kToolbarCommands)
    if (info.id) make(info);
  for (const CommandInfo& info : kOtherCommands) make(info);
  actions_[ids::ID_HTTP_COMMAND]->setText(tr("HTTP command"));
  // On unless the user switched it off; the list's "Check" column follows it.
  QAction* verify = actions_[ids::ID_VERIFY_CHANGES];
  verify->setCheckable(true);
  verify->setChecked(LayoutSettings().value(kSettingsCheckEnabled, true).toBool());
  verify->setStatusTip(
      tr("After each reboot, factory default, IP update and firmware update, check that the camera "
         "came back, answers at its new address, runs its new firmware"));
  // Off unless the user switched it on; the session's requests follow it.
  QAction* https_first = actions_[ids::ID_HTTPS_FIRST];
  https_first->setCheckable(true);
  https_first->setChecked(LayoutSettings().value(kSettingsHttpsFirst, false).toBool());
  const QString https_tip =
      tr("Try HTTPS on port 443 first; the camera's HTTP port only when 443 accepts no connection");
  https_first->setToolTip(https_tip);
  https_first->setStatusTip(https_tip);
  // Off unless the user switched it on; the list's "Snapshot" column and the image pane follow it.
  QAction* snapshots = actions_[ids::ID_SNAPSHOTS];
  snapshots->setCheckable(true);
  snapshots->setChecked(LayoutSettings().value(kSettingsSnapshots, false).toBool());
  snapshots->setStatusTip(tr("Show a still image of every camera beside its row, fetched after each discovery"));
  actions_[ids::ID_REFRESH_SNAPSHOTS]->setStatusTip(tr("Fetch the selected cameras' images again"));
  addAction(actions_[ids::ID_HTTP_COMMAND]);
  // Shown in the status bar (and the list's menu) while checks wait; a toolbar may take it.
  QAction* stop = actions_[ids::ID_STOP_CHECKING];
  stop->setStatusTip(tr("End the checks that wait for cameras; those cameras read \"not checked\""));
  stop->setEnabled(false);
}

void CMainFrame::CreateToolBar() {
  toolbar_ = new QToolBar(tr("Standard"), this);
  toolbar_->setObjectName(ids::ControlName(ids::IDR_TOOLBAR));
  toolbar_->setMovable(true);
  toolbar_->setFloatable(true);
  toolbar_->setIconSize(QSize(24, 24));
  toolbar_->setAllowedAreas(Qt::AllToolBarAreas);
  for (const CommandInfo& info : kToolbarCommands) {
    if (info.id == 0) {
      toolbar_->addSeparator();
    } else if (info.id == ids::ID_DISCOVERY_ADVANCED) {
      // The button of 32797 is replaced by the one that carries the retry-mode edit box.
      adv_button_ = new CAdvDiscoveryToolbarButton(actions_[ids::ID_DISCOVERY_ADVANCED], toolbar_);
      adv_button_->setObjectName(ids::ControlName(ids::ID_ADV_DISCOVERY_BUTTON));
      // Its own width only: an expanding item would push the rest of the toolbar aside.
      adv_button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      adv_action_ = toolbar_->addWidget(adv_button_);
      adv_action_->setData(ids::ID_DISCOVERY_ADVANCED);
      adv_action_->setText(ids::CommandText(ids::ID_DISCOVERY_ADVANCED));
      adv_action_->setIcon(actions_[ids::ID_DISCOVERY_ADVANCED]->icon());
      connect(adv_button_, &CAdvDiscoveryToolbarButton::RetryDiscoveryRequested, this, &CMainFrame::OnRetryDiscovery,
              Qt::QueuedConnection);
    } else {
      toolbar_->addAction(actions_[info.id]);
    }
  }
  addToolBar(Qt::TopToolBarArea, toolbar_);
}

void CMainFrame::CreateMenuBar() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("menuBar"));
  // An entry of its own text (with its mnemonic) that follows the command's action: the
  // toolbar keeps the action's plain text, and both are enabled alike.
  auto entry = [this](QMenu* menu, int id, const QString& text) {
    QAction* command = actions_[id];
    QAction* item = menu->addAction(command->icon(), text);
    item->setObjectName(command->objectName() + QStringLiteral("Entry"));
    item->setStatusTip(command->statusTip());
    item->setCheckable(command->isCheckable());
    auto follow = [item, command] {
      item->setEnabled(command->isEnabled());
      item->setChecked(command->isChecked());
    };
    follow();
    connect(command, &QAction::changed, item, follow);
    connect(item, &QAction::triggered, command, [command] { command->trigger(); });
    menu_actions_[id] = item;
  };
  QMenu* file = bar->addMenu(tr("&File"));
  file->setObjectName(QStringLiteral("fileMenu"));
  entry(file, ids::ID_EXPORT_TEXT, tr("Export &text..."));
  entry(file, ids::ID_EXPORT_EXCEL, tr("Export &Excel..."));
  file->addSeparator();
  entry(file, ids::ID_SAVE_LIST, tr("&Save list…"));
  entry(file, ids::ID_COMPARE_LIST, tr("&Compare with saved list…"));
  entry(file, ids::ID_CLEAR_COMPARISON, tr("C&lear comparison"));
  file->addSeparator();
  QAction* quit = file->addAction(QIcon::fromTheme(QStringLiteral("application-exit")), tr("&Quit"));
  quit->setObjectName(QStringLiteral("quit"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  quit->setShortcutContext(Qt::WindowShortcut);
  connect(quit, &QAction::triggered, this, &QWidget::close);

  QMenu* camera = bar->addMenu(tr("&Camera"));
  camera->setObjectName(QStringLiteral("cameraMenu"));
  entry(camera, ids::ID_DISCOVERY_QUICK, tr("&Quick discovery (IP only)"));
  entry(camera, ids::ID_DISCOVERY_FULL, tr("&Discovery (with full info)"));
  entry(camera, ids::ID_DISCOVERY_ADVANCED, tr("&Advanced discovery (retry mode)..."));
  camera->addSeparator();
  entry(camera, ids::ID_IP_UPDATE, tr("&IP update"));
  entry(camera, ids::ID_APPLY_ADDRESS_PLAN, tr("Apply address &plan\u2026"));
  entry(camera, ids::ID_REBOOT, tr("&Reboot"));
  entry(camera, ids::ID_FACTORY_DEFAULT, tr("&Factory default"));
  entry(camera, ids::ID_FIRMWARE_UPDATE, tr("Fir&mware update..."));
  entry(camera, ids::ID_SET_TIME, tr("Set &time..."));
  entry(camera, ids::ID_CHANGE_PASSWORD, tr("Chan&ge password…"));
  camera->addSeparator();
  entry(camera, ids::ID_WEB_VIEWER, tr("&Web page"));
  entry(camera, ids::ID_HTTP_COMMAND, tr("&HTTP command..."));
  camera->addSeparator();
  entry(camera, ids::ID_SNAPSHOTS, tr("S&napshots"));
  entry(camera, ids::ID_REFRESH_SNAPSHOTS, tr("R&efresh snapshots"));

  QMenu* tools = bar->addMenu(tr("&Tools"));
  tools->setObjectName(QStringLiteral("toolsMenu"));
  entry(tools, ids::ID_DEVICE_CREDENTIALS, tr("Device &credentials..."));
  entry(tools, ids::ID_VERIFY_CHANGES, tr("C&heck changes"));
  entry(tools, ids::ID_STOP_CHECKING, tr("&Stop checking"));
  entry(tools, ids::ID_HTTPS_FIRST, tr("HTTPS &first"));
  tools->addSeparator();
  entry(tools, ids::ID_TOOLBAR_CUSTOMIZE, tr("Customize &toolbars..."));
}

QAction* CMainFrame::MenuAction(int id) const {
  const auto it = menu_actions_.find(id);
  return it == menu_actions_.end() ? nullptr : it->second;
}

void CMainFrame::CreateStatusBar() {
  status_bar_ = new CBCGPRibbonStatusBarEx(this);
  setStatusBar(status_bar_);
  checking_label_ = new QLabel(status_bar_);
  checking_label_->setObjectName(QStringLiteral("checkingLabel"));
  stop_checking_button_ = new QToolButton(status_bar_);
  stop_checking_button_->setObjectName(QStringLiteral("stopCheckingButton"));
  stop_checking_button_->setDefaultAction(actions_[ids::ID_STOP_CHECKING]);
  stop_checking_button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  status_bar_->addWidget(checking_label_);
  status_bar_->addWidget(stop_checking_button_);
  checking_label_->hide();
  stop_checking_button_->hide();
}

void CMainFrame::CreateConfigPane() {
  config_dock_ = new QDockWidget(tr("Configuration"), this);
  config_dock_->setObjectName(ids::ControlName(ids::IDD_CONFIG_BAR_DOCK));
  config_dock_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  config_pane_ = new CConfigDlgBar(config_dock_);
  config_pane_->SetCommandTarget(this);
  config_pane_->SetIpUpdateImage(QIcon(QStringLiteral(":/ip-update-image.svg")));
  config_dock_->setWidget(config_pane_);
  // While snapshots are on, the dock holds the pane and below it the selected camera's
  // image, in a scroll area: on a low screen the image keeps its size and the dock scrolls.
  snapshot_scroll_ = new QScrollArea(config_dock_);
  snapshot_scroll_->setObjectName(QStringLiteral("configDockScroll"));
  snapshot_scroll_->setFrameShape(QFrame::NoFrame);
  snapshot_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  snapshot_scroll_->setWidgetResizable(true);
  auto* holder = new QWidget(snapshot_scroll_);
  holder->setObjectName(QStringLiteral("configDockContents"));
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  snapshot_pane_ = new CSnapshotPane(actions_[ids::ID_REFRESH_SNAPSHOTS], holder);
  layout->addWidget(snapshot_pane_, 1);
  snapshot_scroll_->setWidget(holder);
  snapshot_pane_->hide();
  snapshot_scroll_->hide();
  addDockWidget(Qt::RightDockWidgetArea, config_dock_);
  config_dock_->show();
}

QAction* CMainFrame::CommandAction(int id) {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

bool CMainFrame::IsBatchIdle() {
  // Idle only once every batch's end has been handled, after every result.
  return !view_ || !view_->RunningBatch();
}

bool CMainFrame::CanCommandSelection() { return !view_ || view_->SelectionFree(); }

bool CMainFrame::CanDiscover() {
  // A batch's jobs work on their own copies and the run holds its records, so a discovery
  // may empty the list while checks wait; it waits only for commands still being sent.
  return !view_ || view_->CamerasInCommand() == 0;
}

std::optional<CommandKind> CMainFrame::BatchKind() const { return view_ ? view_->BatchKind() : std::nullopt; }

void CMainFrame::SetCredentialStore(std::unique_ptr<CredentialStore> store) { credential_store_ = std::move(store); }

void CMainFrame::PostCommand(int id) {
  QMetaObject::invokeMethod(
      this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

void CMainFrame::OnCommand(int id) {
  ORV_ASSERT_UI_THREAD();
  if (shut_down_) return;
  // No discovery while commands are being sent; a device command only on cameras that no
  // batch holds (refused as its disabled button is).
  const bool discovery_command =
      id == ids::ID_DISCOVERY_FULL || id == ids::ID_DISCOVERY_QUICK || id == ids::ID_DISCOVERY_ADVANCED;
  const bool device_command = id == ids::ID_REBOOT || id == ids::ID_FACTORY_DEFAULT || id == ids::ID_FIRMWARE_UPDATE ||
                              id == ids::ID_IP_UPDATE || id == ids::ID_SET_TIME || id == ids::ID_CHANGE_PASSWORD;
  if ((discovery_command && !CanDiscover()) || (device_command && !CanCommandSelection())) return;
  switch (id) {
    case ids::ID_DISCOVERY_FULL:
      RunDiscovery(1, 1);
      break;
    case ids::ID_DISCOVERY_QUICK:
      RunDiscovery(0, 1);
      break;
    case ids::ID_DISCOVERY_ADVANCED:
      if (adv_button_) adv_button_->OpenPopup();
      break;
    case ids::ID_WEB_VIEWER:
      OnWebViewer();
      break;
    case ids::ID_TOOLBAR_CUSTOMIZE:
      CustomizeToolbars();
      break;
    case ids::ID_REBOOT:
      if (view_) view_->RebootSelected();
      break;
    case ids::ID_FACTORY_DEFAULT:
      if (view_) view_->ResetSelected();
      break;
    case ids::ID_FIRMWARE_UPDATE:
      if (view_) view_->UpdateSelectedFirmware();
      break;
    case ids::ID_IP_UPDATE:
      OnIpUpdate();
      break;
    case ids::ID_SET_TIME:
      if (view_) view_->SetTimeSelected();
      break;
    case ids::ID_CHANGE_PASSWORD:
      if (view_) view_->ChangeSelectedPasswords();
      break;
    case ids::ID_EXPORT_TEXT:
      if (view_) ExportText(view_->List(), this);
      break;
    case ids::ID_EXPORT_EXCEL:
      if (view_) ExportExcel(view_->List());
      break;
    case ids::ID_HTTP_COMMAND:
      OpenHttpCommandDialog();
      break;
    case ids::ID_DEVICE_CREDENTIALS:
      EditDeviceCredentials();
      break;
    case ids::ID_STOP_CHECKING:
      if (view_) view_->StopChecks();
      break;
    case ids::ID_VERIFY_CHANGES:
      SetChecksEnabled(actions_[ids::ID_VERIFY_CHANGES]->isChecked());
      break;
    case ids::ID_HTTPS_FIRST:
      SetHttpsFirst(actions_[ids::ID_HTTPS_FIRST]->isChecked());
      break;
    case ids::ID_SNAPSHOTS:
      SetSnapshotsShown(actions_[ids::ID_SNAPSHOTS]->isChecked());
      break;
    case ids::ID_REFRESH_SNAPSHOTS:
      RefreshSelectedSnapshots();
      break;
    case ids::ID_APPLY_ADDRESS_PLAN:
      AddressPlanCommand::Run(this);  // refused as its disabled entry is
      break;
    case ids::ID_SAVE_LIST:
      if (view_) SaveCameraList(view_->List(), this, status_bar_);
      break;
    case ids::ID_COMPARE_LIST:
      if (view_) CompareWithSavedList(view_->List(), this, status_bar_);
      break;
    case ids::ID_CLEAR_COMPARISON:
      if (view_) ClearListComparison(view_->List(), status_bar_);
      break;
    default:
      break;
  }
}

bool CMainFrame::ChecksEnabled() const {
  const auto it = actions_.find(ids::ID_VERIFY_CHANGES);
  return it != actions_.end() && it->second->isChecked();
}

void CMainFrame::SetChecksEnabled(bool on) {
  if (QAction* action = actions_[ids::ID_VERIFY_CHANGES]; action->isChecked() != on) action->setChecked(on);
  LayoutSettings().setValue(kSettingsCheckEnabled, on);
  if (view_) view_->List()->SetCheckColumnShown(on);
}

bool CMainFrame::HttpsFirst() const {
  const auto it = actions_.find(ids::ID_HTTPS_FIRST);
  return it != actions_.end() && it->second->isChecked();
}

void CMainFrame::SetHttpsFirst(bool on) {
  if (QAction* action = actions_[ids::ID_HTTPS_FIRST]; action->isChecked() != on) action->setChecked(on);
  LayoutSettings().setValue(kSettingsHttpsFirst, on);
  session_->SetHttpsFirst(on);
}

bool CMainFrame::SnapshotsShown() const {
  const auto it = actions_.find(ids::ID_SNAPSHOTS);
  return it != actions_.end() && it->second->isChecked();
}

void CMainFrame::SetSnapshotsShown(bool on) {
  ORV_ASSERT_UI_THREAD();
  if (QAction* action = actions_[ids::ID_SNAPSHOTS]; action->isChecked() != on) action->setChecked(on);
  LayoutSettings().setValue(kSettingsSnapshots, on);
  if (!view_ || shut_down_) return;
  view_->List()->SetSnapshotColumnShown(on);
  ShowSnapshotPane(on);
  if (!on) {
    snapshots_->CancelAll();
    return;
  }
  // The cameras listed already, unless a discovery is filling the list (it fetches at its end).
  if (!progress_dialog_) FetchListedSnapshots(true);
  ShowSelectedSnapshot();
}

void CMainFrame::ShowSnapshotPane(bool on) {
  if (!snapshot_scroll_ || on == !snapshot_pane_->isHidden()) return;
  if (on) {
    auto* layout = static_cast<QVBoxLayout*>(snapshot_scroll_->widget()->layout());
    layout->insertWidget(0, config_pane_);  // taken out of the dock
    config_pane_->show();
    snapshot_pane_->show();
    // As wide as the pane beside a scroll bar, which the image's height may bring.
    snapshot_scroll_->setMinimumWidth(config_pane_->sizeHint().width() +
                                      snapshot_scroll_->verticalScrollBar()->sizeHint().width());
    config_dock_->setWidget(snapshot_scroll_);
    snapshot_scroll_->show();
  } else {
    snapshot_pane_->hide();
    config_dock_->setWidget(config_pane_);  // the dock as it is without snapshots
    config_pane_->show();
  }
}

void CMainFrame::FetchListedSnapshots(bool only_missing) {
  CCameraListCtrl* list = view_->List();
  std::vector<CameraRecord*> cameras;
  for (int row = 0; row < list->RowCount(); ++row) {
    CameraRecord* record = list->RecordAt(row);
    const CameraListModel::RowSnapshot* shown = list->SnapshotOf(record);
    if (record && (!only_missing || (shown && shown->thumbnail.isNull() && shown->text.isEmpty())))
      cameras.push_back(record);
  }
  if (!cameras.empty()) snapshots_->Fetch(cameras, false);
}

void CMainFrame::RefreshSelectedSnapshots() {
  ORV_ASSERT_UI_THREAD();
  if (shut_down_ || !view_ || !SnapshotsShown()) return;
  const std::vector<CameraRecord*> selected = view_->List()->SelectedRecords();
  if (!selected.empty()) snapshots_->Fetch(selected, true);
}

void CMainFrame::ShowSelectedSnapshot() {
  if (!snapshot_pane_ || !view_ || snapshot_pane_->isHidden()) return;
  const std::vector<CameraRecord*> selected = view_->List()->SelectedRecords();
  snapshot_pane_->ShowSnapshot(selected.empty() ? nullptr : view_->List()->SnapshotOf(selected.front()));
}

void CMainFrame::ShowKeyRefusals() {
  ORV_ASSERT_UI_THREAD();
  // One dialog at a time: refusals of a batch that ends under an open one stay noted for
  // the next end.
  if (shut_down_ || close_pending_ || key_dialog_open_) return;
  const std::vector<KeyRefusal> refusals = session_->KnownKeys().TakeRefusals();
  if (refusals.empty()) return;
  std::map<std::string, const CameraRecord*> named;  // the list's cameras by MAC
  for (const CameraRecord* record : session_->Cameras().Records())
    if (record && !record->name.empty()) named.emplace(FormatKnownMac(record->mac), record);
  std::vector<CKeyChangedDlg::Camera> cameras;
  for (const KeyRefusal& refusal : refusals) {
    const auto it = named.find(refusal.mac);
    cameras.push_back({it == named.end() ? QString() : QString::fromStdString(it->second->name),
                       QString::fromStdString(refusal.address), QString::fromStdString(refusal.mac),
                       QString::fromStdString(refusal.pinned), QString::fromStdString(refusal.presented)});
  }
  CKeyChangedDlg dialog(std::move(cameras), this);
  key_dialog_open_ = true;
  const int answer = dialog.exec();
  key_dialog_open_ = false;
  if (answer != QDialog::Accepted || shut_down_) return;
  std::vector<std::string> macs;
  for (const CKeyChangedDlg::Camera& camera : dialog.Cameras()) macs.push_back(camera.mac.toStdString());
  std::vector<KnownKey> removed;
  std::string error;
  if (!session_->KnownKeys().Forget(macs, {}, removed, error)) {
    MessageBox::Show(this, tr("The pinned keys could not be removed: %1").arg(QString::fromStdString(error)),
                     tr("Certificate changed"), MessageBox::kOk, MessageBox::kError);
    return;
  }
  if (status_bar_)
    status_bar_->showMessage(removed.size() == 1
                                 ? tr("1 pinned key removed: the next request pins the key the camera shows then")
                                 : tr("%1 pinned keys removed: the next request to each camera pins the key it shows "
                                      "then")
                                       .arg(removed.size()));
}

void CMainFrame::AllowPlainBasic(const std::vector<std::string>& keys, bool remember) {
  for (const std::string& key : keys) session_->Credentials().AllowPlainBasic(key, true);
  if (!remember) return;
  QSettings settings = LayoutSettings();
  QStringList kept = settings.value(kSettingsPlainBasic).toStringList();
  for (const std::string& key : keys)
    if (!kept.contains(QString::fromStdString(key), Qt::CaseInsensitive)) kept << QString::fromStdString(key);
  settings.setValue(kSettingsPlainBasic, kept);
}

int CMainFrame::CheckLimitSeconds() const {
  const int seconds = LayoutSettings().value(kSettingsCheckLimit, 300).toInt();
  return seconds >= 1 && seconds <= 86400 ? seconds : 300;
}

void CMainFrame::OnIpUpdate() {
  if (!config_pane_) return;
  const int mode = config_pane_->AddressingMode();
  const QString ip = config_pane_->IpText();
  const QString mask = config_pane_->MaskText();
  const QString gateway = config_pane_->GatewayText();
  if (!config_pane_->IsCameraShown()) return;
  if (const QString problem = config_pane_->StaticAddressProblem(); mode == 2 && !problem.isEmpty()) {
    MessageBox::Show(this, tr("The IP update was not started: %1.").arg(problem), tr("Update IP"), MessageBox::kOk,
                     MessageBox::kWarning);
    return;
  }
  const QString zero = QStringLiteral("0.0.0.0");
  if (mode == 2 && (ip.compare(zero, Qt::CaseInsensitive) == 0 || mask.compare(zero, Qt::CaseInsensitive) == 0)) {
    MessageBox::Show(this, tr("IP is incorrect."), QString::fromUtf8(ids::kAppName));
    return;
  }
  if (view_) view_->UpdateSelectedIp(mode, ip, mask, gateway);
}

void CMainFrame::OpenHttpCommandDialog() {
  if (!view_ || !view_->List() || http_dialog_) return;
  const std::vector<CameraRecord*> selected = view_->List()->SelectedRecords();
  if (selected.empty()) return;
  CHttpCmdDlg dialog(this);
  for (CameraRecord* record : selected)
    if (record) dialog.cameras.push_back(record);
  if (dialog.cameras.empty()) return;
  http_dialog_ = &dialog;
  dialog.exec();
  http_dialog_ = nullptr;
}

void CMainFrame::EditDeviceCredentials() {
  QStringList macs;
  if (view_ && view_->List())
    for (CameraRecord* record : view_->List()->SelectedRecords()) {
      static constexpr uint8_t kNoMac[6] = {};
      if (record && std::memcmp(record->mac, kNoMac, sizeof kNoMac) != 0)  // keyed by MAC: none, no key
        macs.append(QString::fromStdString(FormatMac(record->mac)));
    }
  macs.removeDuplicates();
  CCredentialsDlg dialog(session_->Credentials(), credential_store_.get(), this, macs);
  dialog.exec();
}

void CMainFrame::OnWebViewer() {
  if (view_) view_->ShowSelectedWebPages();
}

void CMainFrame::UpdateCommandStates() {
  const bool discover = CanDiscover();
  for (int id : {ids::ID_DISCOVERY_FULL, ids::ID_DISCOVERY_QUICK, ids::ID_DISCOVERY_ADVANCED})
    if (QAction* action = CommandAction(id)) action->setEnabled(discover);
  const bool free = CanCommandSelection();
  for (int id : {ids::ID_REBOOT, ids::ID_FACTORY_DEFAULT, ids::ID_FIRMWARE_UPDATE, ids::ID_SET_TIME})
    if (QAction* action = CommandAction(id)) action->setEnabled(free);
  if (QAction* action = CommandAction(ids::ID_APPLY_ADDRESS_PLAN)) action->setEnabled(AddressPlanCommand::CanRun(this));
  // A new password needs cameras to go to, and one change at a time.
  if (QAction* action = CommandAction(ids::ID_CHANGE_PASSWORD))
    action->setEnabled(free && view_ && view_->List() && view_->List()->SelectedCount() > 0 &&
                       !view_->PasswordChangeRunning());
  if (QAction* refresh = CommandAction(ids::ID_REFRESH_SNAPSHOTS))
    refresh->setEnabled(SnapshotsShown() && view_ && view_->List() && view_->List()->SelectedCount() > 0);
  if (QAction* clear = CommandAction(ids::ID_CLEAR_COMPARISON))
    clear->setEnabled(view_ && view_->List() && view_->List()->HasComparison());
  const int checking = view_ ? view_->CamerasChecking() : 0;
  if (QAction* stop = CommandAction(ids::ID_STOP_CHECKING)) stop->setEnabled(checking > 0);
  if (checking_label_ && stop_checking_button_) {
    checking_label_->setText(checking == 1 ? tr("Checking 1 camera") : tr("Checking %1 cameras").arg(checking));
    checking_label_->setVisible(checking > 0);
    stop_checking_button_->setVisible(checking > 0);
  }
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (first_shown_) return;
  first_shown_ = true;
  // Once the first layout has given the list its width.
  QTimer::singleShot(0, this, [this] {
    if (view_ && view_->List()) view_->List()->FitFirstWidths();
  });
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
  const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  if (mods == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
    PostCommand(ids::ID_HTTP_COMMAND);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// ---- discovery ----------------------------------------------------------------------

void CMainFrame::RunDiscovery(int full_info, int retry_count) {
  ORV_ASSERT_UI_THREAD();
  if (shut_down_ || progress_dialog_) return;
  snapshots_->CancelAll();  // its cameras go now
  if (view_) view_->ClearCameras();
  DeleteRecords();
  const QString title = full_info ? tr("Discovery oru-camera") : tr("Quick discovery oru-camera");
  int32_t mode = 0;
  uint32_t from = 0;
  uint32_t to = 0;
  if (config_pane_) {
    const CConfigDlgBar::Range range = config_pane_->GetRange();
    mode = range.unicast ? 1 : 0;
    from = range.start;
    to = range.end;
    session_->Engine().SetRangeEntries(range.ports);
    session_->Engine().SetProtocols(config_pane_->Protocols());
  }
  if (!session_->Engine().StartDiscovery(mode, from, to, full_info, retry_count, this)) return;

  CDiscoveryDlg dialog(title, &session_->Engine(), banner_, full_info, retry_count, this);
  bool over = false;
  connect(&dialog, &CDiscoveryDlg::DiscoveryOver, this, [&over] { over = true; });
  progress_dialog_ = &dialog;
  dialog.exec();
  progress_dialog_ = nullptr;
  // The end is handled here, not posted: a posted end could reach the next discovery and
  // stop its engine while that engine's thread waits for this one.
  if (over) OnDiscoveryOver();
  // What the discovery cut short or left out (devices that kept talking, a flood) is said
  // in the status bar until the next message.
  if (over && !shut_down_ && status_bar_) {
    QStringList notes;
    for (const std::string& note : DiscoveryLimitNotes(session_->Engine().Stats(), retry_count))
      notes << QString::fromStdString(note);
    if (!notes.isEmpty()) {
      notes.front()[0] = notes.front()[0].toUpper();
      status_bar_->showMessage(notes.join(QStringLiteral("; ")));
    }
  }
  if (close_pending_) {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  // Cameras whose key changed got nothing from this discovery: said once, for all of them.
  ShowKeyRefusals();
}

void CMainFrame::OnRetryDiscovery(int full_info, int retry_count) {
  if (!CanDiscover()) return;
  RunDiscovery(full_info, retry_count);
}

bool CMainFrame::IsNewCamera(const CameraRecord& record) {
  if (messenger_->IsCancelled()) return false;
  return !session_->Cameras().Contains(record);
}

CameraId CMainFrame::DeliverCamera(CameraRecordPtr record) {
  // A cancelled send never runs its work, and a begun one is waited for: the references
  // stay valid for as long as the work may use them.
  CameraId id = 0;
  messenger_->Send([this, &record, &id] {
    id = OnCameraFound(std::move(record));
    return id != 0;
  });
  return id;
}

void CMainFrame::CameraUpdated(const CameraUpdate& update) {
  messenger_->Post([this, update] { OnCameraUpdated(update); });
}

void CMainFrame::PassStarted(int pass) {
  messenger_->Send([this, pass] {
    OnPassStarted(pass);
    return true;
  });
}

CameraId CMainFrame::OnCameraFound(CameraRecordPtr owned) {
  ORV_ASSERT_UI_THREAD();
  if (shut_down_ || !owned) return 0;
  CameraRecord* record = owned.get();
  const CameraId id = session_->Cameras().Add(std::move(owned));
  if (progress_dialog_) progress_dialog_->SetCurrentCameraText(QString::fromStdString(record->ip_address));
  ThrottlePainting();
  if (view_) {
    CCameraListCtrl* list = view_->List();
    if ((!config_pane_ || !config_pane_->IsOutsideRange(*record)) && list) {
      list->InsertCamera(record);
      view_->ShowBatchStateOf(record);  // a camera a batch still works on stays busy
    }
    if (status_bar_ && list) status_bar_->SetPaneText(ids::ID_PANE_TOTAL, tr("Total : %1").arg(list->RowCount()));
  }
  return id;
}

void CMainFrame::OnCameraUpdated(const CameraUpdate& update) {
  ORV_ASSERT_UI_THREAD();
  if (shut_down_) return;
  // A camera the list no longer holds (a new discovery began) is not looked for.
  const std::shared_ptr<CameraRecord> record = session_->Cameras().Find(update.id);
  if (!record) return;
  ApplyCameraUpdate(*record, update);
  if (view_ && view_->List()) view_->List()->UpdateCamera(record.get());
}

void CMainFrame::OnPassStarted(int pass) {
  ORV_ASSERT_UI_THREAD();
  if (shut_down_ || !progress_dialog_) return;
  progress_dialog_->SetSecondLine(tr("Retry ( %1 / %2 )").arg(pass).arg(progress_dialog_->RetryCount()));
}

void CMainFrame::OnDiscoveryOver() {
  ORV_ASSERT_UI_THREAD();
  if (shut_down_) return;
  session_->Engine().StopDiscovery();
  if (view_ && view_->List()) {
    view_->List()->Sort(0, true);
    view_->List()->WidenCutColumns();
  }
  // The images come in the background; the list is the user's meanwhile.
  if (SnapshotsShown() && view_) FetchListedSnapshots(false);
}

void CMainFrame::ThrottlePainting() {
  if (paint_throttle_->isActive()) return;
  view_->setUpdatesEnabled(false);
  status_bar_->setUpdatesEnabled(false);
  paint_throttle_->start();
}

size_t CMainFrame::RecordCount() { return session_->Cameras().Count(); }

std::vector<CameraRecord*> CMainFrame::Records() { return session_->Cameras().Records(); }

void CMainFrame::DeleteRecords() {
  // The pane may still show one of these; it must not take a new record at the same
  // address for the same camera.
  if (config_pane_) config_pane_->ForgetShownCamera();
  session_->Cameras().Clear();
}

// ---- shutdown -----------------------------------------------------------------------

void CMainFrame::Terminate() {
  terminating_ = true;
  close();
}

bool CMainFrame::ConfirmQuitWhileCommandsRun() {
  if (terminating_ || shut_down_ || IsBatchIdle() || !view_) return true;
  const std::optional<CommandKind> kind = view_->RiskiestKind();
  if (!kind) return true;
  QString doing;
  switch (*kind) {
    case CommandKind::FirmwareUpdate:
      doing = tr("receiving firmware");
      break;
    case CommandKind::Reboot:
      doing = tr("being rebooted");
      break;
    case CommandKind::FactoryReset:
      doing = tr("being reset to factory defaults");
      break;
    case CommandKind::SetIp:
      doing = tr("receiving new IP settings");
      break;
    case CommandKind::SetTime:
      doing = tr("having their clock set");
      break;
    case CommandKind::HttpCommand:
      return true;  // a free HTTP command: nothing half done to lose
    case CommandKind::SetPassword:
      doing = tr("receiving a new password");
      break;
  }
  if (asking_to_quit_) return false;
  const int count = view_->OutstandingJobs();
  const QString text = count == 1 ? tr("1 camera is still %1. Quit anyway?").arg(doing)
                                  : tr("%1 cameras are still %2. Quit anyway?").arg(count).arg(doing);
  // A half-written firmware can leave a camera unusable: Enter keeps the app running.
  const auto buttons = *kind == CommandKind::FirmwareUpdate ? MessageBox::kYesNoDefaultNo : MessageBox::kYesNo;
  asking_to_quit_ = true;
  const bool yes = MessageBox::Show(this, text, QString::fromUtf8(ids::kAppName), buttons, MessageBox::kWarning);
  asking_to_quit_ = false;
  return yes && !shut_down_;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!ConfirmQuitWhileCommandsRun()) {
    event->ignore();
    return;
  }
  if (progress_dialog_) {
    // A close request while the modal progress dialog runs (a quit request, a signal):
    // end the dialog's loop first; RunDiscovery closes the window once it has returned.
    close_pending_ = true;
    progress_dialog_->done(QDialog::Rejected);
    event->ignore();
    return;
  }
  SaveLayout();
  Shutdown();
  // A quit request while the HTTP command dialog runs: its jobs are stopped now, so it may go.
  if (http_dialog_) http_dialog_->done(QDialog::Rejected);
  // Any other modal dialog or box still open (a question, a file dialog, the customisation)
  // ends too: its loop returns as if cancelled, and nothing acts after the shutdown.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog->isVisible() && dialog != progress_dialog_) dialog->done(QDialog::Rejected);
  }
  event->accept();
}

void CMainFrame::Shutdown() {
  ORV_ASSERT_UI_THREAD();
  if (shut_down_) return;
  shut_down_ = true;
  if (update_timer_) update_timer_->stop();
  // Release every engine or job thread blocked on the UI thread before joining them.
  messenger_->CancelSends();
  if (view_) view_->StopBatch();
  if (snapshots_) snapshots_->CancelAll();
  session_->Engine().StopDiscovery();
  if (view_) view_->ClearCameras();
  DeleteRecords();
}

// ---- toolbars and layout ------------------------------------------------------------

QMenu* CMainFrame::createPopupMenu() {
  QMenu* menu = QMainWindow::createPopupMenu();
  if (!menu) menu = new QMenu(this);
  menu->addSeparator();
  menu->addAction(CommandAction(ids::ID_TOOLBAR_CUSTOMIZE));
  return menu;
}

QToolBar* CMainFrame::CreateUserToolBar(const QString& title, const QString& object_name) {
  QString name = object_name;
  for (int n = static_cast<int>(user_toolbars_.size()) + 1; name.isEmpty(); ++n) {
    const QString candidate = QStringLiteral("UserToolBar%1").arg(n);
    if (!findChild<QToolBar*>(candidate, Qt::FindDirectChildrenOnly)) name = candidate;
  }
  auto* bar = new QToolBar(title, this);
  bar->setObjectName(name);
  bar->setIconSize(toolbar_->iconSize());
  // Every user toolbar carries its own way back into the customisation.
  bar->addAction(CommandAction(ids::ID_TOOLBAR_CUSTOMIZE));
  addToolBar(Qt::TopToolBarArea, bar);
  user_toolbars_.push_back(bar);
  return bar;
}

void CMainFrame::DeleteUserToolBar(QToolBar* bar) {
  auto it = std::find(user_toolbars_.begin(), user_toolbars_.end(), bar);
  if (it == user_toolbars_.end()) return;
  user_toolbars_.erase(it);
  removeToolBar(bar);
  // The frame's actions are shared; only the toolbar (and its own separators) go.
  for (QAction* action : bar->actions()) bar->removeAction(action);
  bar->deleteLater();
}

QAction* CMainFrame::ToolBarAction(QToolBar* bar, int id) {
  if (bar == toolbar_ && id == ids::ID_DISCOVERY_ADVANCED && adv_action_) return adv_action_;
  return CommandAction(id);
}

void CMainFrame::CustomizeToolbars() {
  CToolbarCustomizeDlg dialog(this);
  dialog.exec();
}

void CMainFrame::SaveLayout() {
  QSettings settings = LayoutSettings();
  settings.setValue(kSettingsGeometry, saveGeometry());
  QStringList names;
  for (QToolBar* bar : user_toolbars_) names << bar->objectName() + QLatin1Char('\t') + bar->windowTitle();
  settings.setValue(kSettingsUserToolBars, names);
  settings.remove(QString::fromUtf8(kSettingsToolBarCommands).chopped(1));
  auto save_commands = [&settings](QToolBar* bar) {
    QStringList commands;
    for (QAction* action : bar->actions())
      commands << QString::number(action->isSeparator() ? 0 : action->data().toInt());
    settings.setValue(QString::fromUtf8(kSettingsToolBarCommands) + bar->objectName(), commands);
  };
  save_commands(toolbar_);
  for (QToolBar* bar : user_toolbars_) save_commands(bar);
  settings.setValue(kSettingsState, saveState());
  if (config_pane_) settings.setValue(kSettingsDiscoveryProtocol, config_pane_->Protocols());
  if (adv_button_) {
    settings.setValue(kSettingsAdvancedFullInfo, adv_button_->LastFullInfo());
    settings.setValue(kSettingsAdvancedRetryCount, adv_button_->LastRetryCount());
  }
}

void CMainFrame::RestoreLayout() {
  QSettings settings = LayoutSettings();
  for (const QString& entry : settings.value(kSettingsUserToolBars).toStringList()) {
    const QString name = entry.section(QLatin1Char('\t'), 0, 0);
    const QString title = entry.section(QLatin1Char('\t'), 1);
    if (!name.isEmpty()) CreateUserToolBar(title, name);
  }
  auto restore_commands = [&settings, this](QToolBar* bar) {
    const QVariant value = settings.value(QString::fromUtf8(kSettingsToolBarCommands) + bar->objectName());
    if (!value.isValid()) return;
    CToolbarCustomizeDlg::SetToolBarCommands(this, bar, CToolbarCustomizeDlg::ParseCommands(value.toStringList()));
  };
  // A layout saved while the toolbar and the pane's dock were named by number is read
  // under those names; the next save writes the names of today.
  const bool numeric_names =
      settings.contains(QString::fromUtf8(kSettingsToolBarCommands) + ids::NumericControlName(ids::IDR_TOOLBAR));
  if (numeric_names) {
    toolbar_->setObjectName(ids::NumericControlName(ids::IDR_TOOLBAR));
    config_dock_->setObjectName(ids::NumericControlName(ids::IDD_CONFIG_BAR_DOCK));
  }
  restore_commands(toolbar_);
  for (QToolBar* bar : user_toolbars_) restore_commands(bar);
  restoreGeometry(settings.value(kSettingsGeometry).toByteArray());
  restoreState(settings.value(kSettingsState).toByteArray());
  toolbar_->setObjectName(ids::ControlName(ids::IDR_TOOLBAR));
  config_dock_->setObjectName(ids::ControlName(ids::IDD_CONFIG_BAR_DOCK));
  if (config_pane_) config_pane_->SetProtocols(settings.value(kSettingsDiscoveryProtocol, kProtocolAll).toUInt());
  if (adv_button_)
    adv_button_->SetLastChoice(settings.value(kSettingsAdvancedFullInfo, 0).toInt(),
                               settings.value(kSettingsAdvancedRetryCount, 1).toInt());
}

}  // namespace orv
