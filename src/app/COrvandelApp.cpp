#include "app/COrvandelApp.h"

#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <unistd.h>

#include <QIcon>
#include <QSettings>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <string>

#include "app/AppTranslations.h"
#include "ops/CameraSession.h"
#include "ops/ChangeLog.h"
#include "ui/CMainFrame.h"
#ifdef ORVANDEL_HAVE_FIREWALL
#include "FirewallException.h"
#endif
#include "ui/ResourceIds.h"

namespace orv {

namespace {

int g_signal_pipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
}

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

COrvandelApp::COrvandelApp(int& argc, char** argv) : QApplication(argc, argv) {
  // The toolkit has taken the desktop's C locale (setlocale(LC_ALL, "")). Numbers the core
  // writes and reads keep the C notation, as in the command-line tool: what goes on the wire
  // and into files never depends on the user's locale. Texts stay in the desktop's language.
  setlocale(LC_NUMERIC, "C");
  // The framework's profile key: no company level, the application name (string 57344).
  setOrganizationName(QString());
  setApplicationName(QString::fromUtf8(ids::kAppName));
  // The application's identity on the desktop is its desktop file name.
  setDesktopFileName(QStringLiteral("org.orvandel.Orvandel"));
}

COrvandelApp::~COrvandelApp() {
  frame_.reset();
  RemoveTerminationHandlers();
}

bool COrvandelApp::RequestTcbPrivilege() { return false; }

void COrvandelApp::AddFirewallException() {
#ifdef ORVANDEL_HAVE_FIREWALL
  // A lab in a network namespace of its own has no host firewall between the app and its
  // cameras; the demo sets this so that it never asks to change the real host's rules.
  if (qEnvironmentVariableIsSet("ORVANDEL_SKIP_FIREWALL")) return;
  orv::AddFirewallException();
#endif
}

bool COrvandelApp::InitInstance() {
  // One application style for every window, as the kit's visual manager gave one look.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) setStyle(style);
  setWindowIcon(QIcon(QStringLiteral(":/orvandel.svg")));
  // The windows' language, before any window is made.
  const QSettings settings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat);
  InstallTranslations(*this, WindowsLocale(settings.value(QLatin1String(kLanguageSetting)).toString()));

  RequestTcbPrivilege();
  AddFirewallException();

  session_ = std::make_unique<CameraSession>();
  // What was learnt of the cameras in earlier runs (the schemes they took); a state folder
  // that cannot be used leaves the run without it, and says so on the terminal.
  if (std::string error; !session_->UseStateFolder(error))
    qWarning("orvandel: nothing is remembered between runs: %s", error.c_str());
  // Every change the windows make goes into the change log (changes.log and the journal).
  session_->SetChangeRecorder(std::make_unique<StateChangeLog>());
  frame_ = std::make_unique<CMainFrame>(*session_);
  frame_->RestoreLayout();
  InstallTerminationHandlers();

  frame_->show();
  frame_->update();

  // The first quick discovery starts as soon as the event loop runs, without user action.
  frame_->PostCommand(ids::ID_DISCOVERY_QUICK);
  return true;
}

int COrvandelApp::ExitInstance(int exit_code) {
  frame_.reset();
  session_.reset();
  RemoveTerminationHandlers();
  return exit_code;
}

void COrvandelApp::InstallTerminationHandlers() {
  if (g_signal_pipe[0] >= 0) return;
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
    return;
  }
  signal_notifier_ = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, this);
  connect(signal_notifier_, &QSocketNotifier::activated, this, &COrvandelApp::OnTerminationRequested);
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : kTerminationSignals) sigaction(sig, &action, nullptr);
}

void COrvandelApp::RemoveTerminationHandlers() {
  if (g_signal_pipe[0] < 0) return;
  for (int sig : kTerminationSignals) ::signal(sig, SIG_DFL);
  delete signal_notifier_;
  signal_notifier_ = nullptr;
  ::close(g_signal_pipe[0]);
  ::close(g_signal_pipe[1]);
  g_signal_pipe[0] = g_signal_pipe[1] = -1;
}

void COrvandelApp::OnTerminationRequested() {
  char buf[16];
  while (::read(g_signal_pipe[0], buf, sizeof buf) > 0) {
  }
  // The window's close handling ends a running discovery first; the last window closed
  // then ends the event loop.
  if (frame_ && frame_->isVisible())
    frame_->Terminate();
  else
    quit();
}

}  // namespace orv
