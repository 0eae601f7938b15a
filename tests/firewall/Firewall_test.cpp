// The firewall step against a real firewalld. Each test starts its own dbus-daemon (a
// private system bus on a socket of the test's temporary folder) and its own firewalld
// with a copy of the system's firewalld configuration; both run inside the test's network
// namespace and a mount namespace whose /run is private, so the machine's ruleset, bus and
// files are never touched. The rule's presence is checked independently of the code under
// test: in nftables for the running configuration, in the zone files for the saved one.
//
// The private bus runs as root and has no authorisation service, so firewalld checks the
// caller's user id and never prompts; the prompting path is for desktop users.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CWinFirewallVista.h"
#include "FirewallException.h"
#include "LabCameras.h"
#include "NetLab.h"
#include "TestReceiver.h"
#include "discovery/DiscoveryEngine.h"
#include "ops/CameraSession.h"
#include "ops/DeviceQueries.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

std::string g_dir;   // this process's scratch folder; the bus socket lives here
std::string g_skip;  // why the tests cannot run here

const char kFirewalld[] = "/usr/sbin/firewalld";
const char kDbusDaemon[] = "/usr/bin/dbus-daemon";

std::string BusSocket() { return g_dir + "/bus"; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A process of the test, ended by its id.
class Child {
 public:
  ~Child() { Stop(); }
  bool Start(const QString& program, const QStringList& args, const QString& log) {
    process_.setProgram(program);
    process_.setArguments(args);
    process_.setStandardOutputFile(log);
    process_.setStandardErrorFile(log);
    process_.start();
    return process_.waitForStarted(5000);
  }
  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(pid_t(process_.processId()), SIGCONT);  // in case a test froze it
    process_.terminate();
    if (!process_.waitForFinished(15000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  void Signal(int sig) { ::kill(pid_t(process_.processId()), sig); }
  bool Running() const { return process_.state() == QProcess::Running; }

 private:
  QProcess process_;
};

// The test's own connection to the private bus of the current test (each test has a new bus).
QString g_connection;

QDBusMessage FirewalldCall(const QString& path, const QString& interface, const QString& method,
                           const QVariantList& args = {}) {
  QDBusMessage m = QDBusMessage::createMethodCall("org.fedoraproject.FirewallD1", path, interface, method);
  m.setArguments(args);
  return QDBusConnection::connectToBus(QDBusConnection::SystemBus, g_connection).call(m, QDBus::Block, 10000);
}

// The authorisation service of a desktop, on the private bus: answers as the machine's
// policy would, and counts the checks that would have shown the user a password dialog.
// A check that may interact and is answered "after authentication" counts as one prompt
// that the user accepts; the grant is kept afterwards, as "auth_admin_keep" does.
class FakeAuthority : public QDBusVirtualObject {
 public:
  enum class Answer { kYes, kAuthenticate };
  void SetAnswer(const QString& action, Answer answer) {
    QMutexLocker lock(&mutex_);
    answers_[action] = answer;
    kept_.clear();
  }
  int Prompts() {
    QMutexLocker lock(&mutex_);
    return prompts_;
  }
  // The daemon's D-Bus library needs the signature to send an empty dictionary.
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.PolicyKit1.Authority\">"
        "<method name=\"CheckAuthorization\">"
        "<arg type=\"(sa{sv})\" name=\"subject\" direction=\"in\"/>"
        "<arg type=\"s\" name=\"action_id\" direction=\"in\"/>"
        "<arg type=\"a{ss}\" name=\"details\" direction=\"in\"/>"
        "<arg type=\"u\" name=\"flags\" direction=\"in\"/>"
        "<arg type=\"s\" name=\"cancellation_id\" direction=\"in\"/>"
        "<arg type=\"(bba{ss})\" name=\"result\" direction=\"out\"/>"
        "</method></interface>");
  }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
    if (m.member() != QLatin1String("CheckAuthorization") || m.arguments().size() != 5) return false;
    const QString action = m.arguments().at(1).toString();
    const uint flags = m.arguments().at(3).toUInt();
    bool allowed = false, challenge = false;
    {
      QMutexLocker lock(&mutex_);
      const Answer answer = answers_.value(action, Answer::kYes);
      allowed = answer == Answer::kYes || kept_.contains(action);
      if (!allowed && (flags & 1)) {
        ++prompts_;
        kept_.insert(action);
        allowed = true;
      }
      challenge = !allowed;
    }
    QDBusArgument result;
    result.beginStructure();
    result << allowed << challenge << QMap<QString, QString>();
    result.endStructure();
    c.send(m.createReply(QVariantList{QVariant::fromValue(result)}));
    return true;
  }

 private:
  QMutex mutex_;
  QMap<QString, Answer> answers_;
  QSet<QString> kept_;
  int prompts_ = 0;
};

// Serves FakeAuthority from a thread of its own, so that it answers while the code under
// test blocks in its calls.
class FakePolkit {
 public:
  bool Start() {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    authority_.moveToThread(&thread_);
    thread_.start();
    QDBusConnection c = QDBusConnection::connectToBus(QDBusConnection::SystemBus, kName);
    return c.registerVirtualObject("/org/freedesktop/PolicyKit1/Authority", &authority_) &&
           c.registerService("org.freedesktop.PolicyKit1");
  }
  ~FakePolkit() {
    QDBusConnection::disconnectFromBus(kName);
    thread_.quit();
    thread_.wait();
  }
  FakeAuthority& authority() { return authority_; }

 private:
  static constexpr const char* kName = "fake-polkit";
  FakeAuthority authority_;
  QThread thread_;
};

class FirewallLab : public testing::Test {
 protected:
  // Each test its own: cameras, credentials, authentication table.
  CameraSession session_;

  void SetUp() override {
    if (!g_skip.empty()) GTEST_SKIP() << g_skip;
    static int run = 0;
    config_ = g_dir + "/etc-" + std::to_string(++run);
    g_connection = QStringLiteral("firewall-test-%1").arg(run);
    fs::copy("/etc/firewalld", config_, fs::copy_options::recursive);
    // Firewalld leaves the interfaces of no zone to the default zone; make that "public"
    // whatever the machine's own setting says.
    std::string conf = ReadText(config_ + "/firewalld.conf");
    std::ofstream(config_ + "/firewalld.conf") << "DefaultZone=public\n" << conf;
    UfwLocations nowhere;
    nowhere.conf = QString::fromStdString(g_dir + "/no-ufw.conf");
    CWinFirewallXpSp2::SetUfwLocationsForTesting(nowhere);
    ASSERT_TRUE(StartBus());
  }

  void TearDown() override {
    firewalld_.Stop();
    bus_.Stop();
    QDBusConnection::disconnectFromBus(g_connection);
  }

  bool StartBus() {
    const std::string conf = g_dir + "/bus.conf";
    std::ofstream(conf) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <listen>unix:path="
                        << BusSocket()
                        << "</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow user=\"*\"/><allow own=\"*\"/>\n"
                           "    <allow send_destination=\"*\"/><allow receive_sender=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n";
    fs::remove(BusSocket());
    if (!bus_.Start(kDbusDaemon, {"--nofork", "--config-file=" + QString::fromStdString(conf)},
                    QString::fromStdString(g_dir + "/dbus.log")))
      return false;
    QElapsedTimer t;
    t.start();
    while (!fs::exists(BusSocket()) && t.elapsed() < 10000) QThread::msleep(20);
    return fs::exists(BusSocket());
  }

  bool StartFirewalld() {
    log_ = config_ + ".log";
    if (!firewalld_.Start(kFirewalld,
                          {"--nofork", "--nopid", "--system-config", QString::fromStdString(config_),
                           "--default-config", "/usr/lib/firewalld", "--log-target", "console"},
                          QString::fromStdString(log_)))
      return false;
    // Up in about a second; allow for a loaded machine.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && firewalld_.Running()) {
      const QDBusMessage state = FirewalldCall("/org/fedoraproject/FirewallD1", "org.freedesktop.DBus.Properties",
                                               "Get", {"org.fedoraproject.FirewallD1", "state"});
      if (state.type() == QDBusMessage::ReplyMessage &&
          state.arguments().value(0).value<QDBusVariant>().variant().toString() == "RUNNING")
        return true;
      QThread::msleep(100);
    }
    return false;
  }

  // A camera network behind a veth link, its simulator serving `count` cameras.
  bool StartCameras(int count) {
    std::string error;
    net_ = lab_.AddNetwork(lab::SubnetAddress(1, 1), lab::SubnetAddress(1, 2), 24, &error);
    if (!net_) return ADD_FAILURE() << error, false;
    // Broadcasts leave a namespace only with a route.
    lab::RunProgram({"ip", "route", "add", "default", "dev", net_->pc_if});
    cameras_ = lab::MakeCameras(1, count);
    if (!lab::ServeCameras(lab_, *net_, cameras_, &error)) return ADD_FAILURE() << error, false;
    return true;
  }

  // A quick discovery, as the program's first one: how many cameras answer through the
  // firewall.
  size_t QuickDiscovery() {
    DiscoveryEngine& engine = session_.Engine();
    lab::TestReceiver receiver;
    if (!engine.StartDiscovery(0, 0, 0, 0, 1, &receiver)) return ADD_FAILURE() << "discovery did not start", 0;
    EXPECT_TRUE(lab::WaitDiscoveryDone(engine, 30000));
    const size_t found = receiver.Records().size();
    engine.StopDiscovery();
    return found;
  }

  // Independent of the code under test: the running rule in nftables, the saved one in the
  // zone's file.
  bool RuntimeHasRule(const std::string& zone) {
    std::string out;
    lab::RunProgram({"nft", "list", "chain", "inet", "firewalld", "filter_IN_" + zone + "_allow"}, &out);
    return out.find("udp sport 4079 accept") != std::string::npos;
  }
  bool SavedHasRule(const std::string& zone) {
    return ReadText(config_ + "/zones/" + zone + ".xml").find("<source-port port=\"4079\" protocol=\"udp\"/>") !=
           std::string::npos;
  }
  int RefusedAdds() {
    const std::string log = ReadText(log_);
    int n = 0;
    for (size_t at = log.find("ALREADY_ENABLED"); at != std::string::npos; at = log.find("ALREADY_ENABLED", at + 1))
      ++n;
    return n;
  }

  std::string config_;
  std::string log_;
  Child bus_;
  Child firewalld_;
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;
};

TEST_F(FirewallLab, FirstStartAddsTheRuleAndOnlyThenAreCamerasFound) {
  ASSERT_TRUE(StartFirewalld());
  ASSERT_TRUE(StartCameras(5));
  EXPECT_EQ(QuickDiscovery(), 0u) << "the firewall let unmatched replies in: the test proves nothing";
  ASSERT_TRUE(IsFirewallOsSupported());

  AddFirewallException();

  EXPECT_TRUE(RuntimeHasRule("public"));
  EXPECT_TRUE(SavedHasRule("public"));
  EXPECT_EQ(QuickDiscovery(), cameras_.size());
  EXPECT_EQ(RefusedAdds(), 0);
}

TEST_F(FirewallLab, SecondStartFindsTheRuleAndAddsNothing) {
  ASSERT_TRUE(StartFirewalld());
  AddFirewallException();
  ASSERT_TRUE(RuntimeHasRule("public") && SavedHasRule("public"));

  CWinFirewallVista firewall;
  ASSERT_TRUE(firewall.Initialize());
  EXPECT_EQ(firewall.FirewallName(), "firewalld");
  EXPECT_TRUE(firewall.AddException("orvandel", NET_FW_IP_PROTOCOL_UDP, kCameraReplySourcePort, QString()));
  ASSERT_EQ(firewall.LastSurvey().size(), 2u);  // public, running and saved
  for (const RuleSpot& spot : firewall.LastSurvey()) {
    EXPECT_EQ(spot.state, RuleSpot::State::kPresent) << spot.zone.toStdString() << spot.permanent;
    EXPECT_FALSE(spot.added) << spot.zone.toStdString() << spot.permanent;
  }
  AddFirewallException();
  EXPECT_EQ(RefusedAdds(), 0) << "an add was sent for a rule that was there";
}

// The rule removed by hand from the running configuration, or from the saved one and the
// firewall reloaded (which drops the running one too): the next start puts it back.
TEST_F(FirewallLab, RemovedRulesAreRepaired) {
  ASSERT_TRUE(StartFirewalld());
  AddFirewallException();
  ASSERT_TRUE(RuntimeHasRule("public") && SavedHasRule("public"));

  QDBusMessage r = FirewalldCall("/org/fedoraproject/FirewallD1", "org.fedoraproject.FirewallD1.zone",
                                 "removeSourcePort", {"public", "4079", "udp"});
  ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
  ASSERT_FALSE(RuntimeHasRule("public"));
  {
    CWinFirewallVista firewall;
    ASSERT_TRUE(firewall.Initialize());
    EXPECT_TRUE(firewall.FindException(NET_FW_IP_PROTOCOL_UDP, kCameraReplySourcePort, QString()));
    int added = 0;
    for (const RuleSpot& spot : firewall.LastSurvey()) added += spot.added ? 1 : 0;
    EXPECT_EQ(added, 1);
  }
  EXPECT_TRUE(RuntimeHasRule("public"));

  r = FirewalldCall("/org/fedoraproject/FirewallD1/config", "org.fedoraproject.FirewallD1.config", "getZoneByName",
                    {"public"});
  ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage);
  const QString zone_path = r.arguments().value(0).value<QDBusObjectPath>().path();
  r = FirewalldCall(zone_path, "org.fedoraproject.FirewallD1.config.zone", "removeSourcePort", {"4079", "udp"});
  ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
  r = FirewalldCall("/org/fedoraproject/FirewallD1", "org.fedoraproject.FirewallD1", "reload");
  ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
  ASSERT_FALSE(SavedHasRule("public"));
  ASSERT_FALSE(RuntimeHasRule("public"));

  AddFirewallException();
  EXPECT_TRUE(RuntimeHasRule("public"));
  EXPECT_TRUE(SavedHasRule("public"));
  EXPECT_EQ(RefusedAdds(), 0);
}

TEST_F(FirewallLab, AnInterfaceBoundToAnotherZoneStillGetsItsReplies) {
  ASSERT_TRUE(StartFirewalld());
  ASSERT_TRUE(StartCameras(3));
  const QDBusMessage r = FirewalldCall("/org/fedoraproject/FirewallD1", "org.fedoraproject.FirewallD1.zone",
                                       "changeZoneOfInterface", {"work", QString::fromStdString(net_->pc_if)});
  ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
  EXPECT_EQ(QuickDiscovery(), 0u);

  AddFirewallException();

  EXPECT_TRUE(RuntimeHasRule("work"));
  EXPECT_TRUE(SavedHasRule("work"));
  EXPECT_TRUE(RuntimeHasRule("public"));
  EXPECT_EQ(QuickDiscovery(), cameras_.size());
}

// No firewall to talk to: nothing is done, quickly, and start-up goes on.
TEST_F(FirewallLab, AbsentOrStoppedFirewalldFailsQuickly) {
  QElapsedTimer t;
  t.start();
  {
    CWinFirewallVista firewall;  // bus up, no firewalld on it
    EXPECT_FALSE(IsFirewallOsSupported());
    EXPECT_FALSE(firewall.Initialize());
    AddFirewallException();
  }
  EXPECT_LT(t.elapsed(), 2000);

  ASSERT_TRUE(StartFirewalld());
  firewalld_.Stop();
  t.restart();
  {
    CWinFirewallVista firewall;
    EXPECT_FALSE(firewall.Initialize());
    EXPECT_FALSE(firewall.AddException("orvandel", NET_FW_IP_PROTOCOL_UDP, kCameraReplySourcePort, QString()));
  }
  bus_.Stop();  // no system bus at all
  {
    CWinFirewallVista firewall;
    EXPECT_FALSE(firewall.Initialize());
    AddFirewallException();
  }
  EXPECT_LT(t.elapsed(), 2000);
}

// A firewalld that owns its name but does not answer holds start-up only for the bounded
// time-outs.
TEST_F(FirewallLab, HungFirewalldHoldsStartUpOnlyBriefly) {
  ASSERT_TRUE(StartFirewalld());
  firewalld_.Signal(SIGSTOP);
  QElapsedTimer t;
  t.start();
  AddFirewallException();
  const qint64 spent = t.elapsed();
  firewalld_.Signal(SIGCONT);
  EXPECT_LT(spent, 6000);
  EXPECT_FALSE(SavedHasRule("public"));
}

// On a desktop whose policy lets users read the running rules but asks for a password to
// read or change the saved ones: no password is asked when the rule is there, and exactly
// one when it is missing.
TEST_F(FirewallLab, DesktopUserIsAskedOnceAndOnlyWhenTheRuleIsMissing) {
  ASSERT_TRUE(StartFirewalld());
  FakePolkit polkit;
  ASSERT_TRUE(polkit.Start());
  FakeAuthority& auth = polkit.authority();
  auth.SetAnswer("org.fedoraproject.FirewallD1.config", FakeAuthority::Answer::kAuthenticate);

  AddFirewallException();
  EXPECT_EQ(auth.Prompts(), 1);
  EXPECT_TRUE(RuntimeHasRule("public"));
  EXPECT_TRUE(SavedHasRule("public"));

  auth.SetAnswer("org.fedoraproject.FirewallD1.config", FakeAuthority::Answer::kAuthenticate);  // grant expired
  AddFirewallException();
  EXPECT_EQ(auth.Prompts(), 1) << "asked for a password although the rule was there";

  // A server policy: even reading the running rules needs a password. Start-up cannot tell
  // whether the rule is missing, so it asks nothing and changes nothing.
  auth.SetAnswer("org.fedoraproject.FirewallD1.config", FakeAuthority::Answer::kYes);  // the test's own change
  const QDBusMessage r = FirewalldCall("/org/fedoraproject/FirewallD1", "org.fedoraproject.FirewallD1.zone",
                                       "removeSourcePort", {"public", "4079", "udp"});
  ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
  auth.SetAnswer("org.fedoraproject.FirewallD1.config", FakeAuthority::Answer::kAuthenticate);
  auth.SetAnswer("org.fedoraproject.FirewallD1.config.info", FakeAuthority::Answer::kAuthenticate);
  AddFirewallException();
  EXPECT_EQ(auth.Prompts(), 1);
  EXPECT_FALSE(RuntimeHasRule("public"));
}

// The command-line tool reports the rule and puts it in place.
TEST_F(FirewallLab, CommandLineChecksAndAddsTheRule) {
  ASSERT_TRUE(StartFirewalld());
  std::string out;
  EXPECT_EQ(lab::RunProgram({ORVANDEL_CLI_PATH, "firewall", "--check"}, &out), 1) << out;
  EXPECT_NE(out.find("udp source port 4079, zone public, running: missing"), std::string::npos) << out;
  EXPECT_FALSE(RuntimeHasRule("public"));
  out.clear();
  EXPECT_EQ(lab::RunProgram({ORVANDEL_CLI_PATH, "firewall"}, &out), 0) << out;
  EXPECT_NE(out.find("zone public, saved: present (added)"), std::string::npos) << out;
  EXPECT_TRUE(RuntimeHasRule("public") && SavedHasRule("public"));
  out.clear();
  EXPECT_EQ(lab::RunProgram({ORVANDEL_CLI_PATH, "firewall", "--check"}, &out), 0) << out;
  EXPECT_NE(out.find("rule: in place"), std::string::npos) << out;
  firewalld_.Stop();
  EXPECT_EQ(lab::RunProgram({ORVANDEL_CLI_PATH, "firewall", "--check"}), 3);
}

// Without firewalld, an enabled ufw is used: its rule is read from its rules file and added
// by running ufw with separate arguments. Where the rules cannot be read, start-up adds
// nothing (it would have to ask for a password every time); an explicit command does.
TEST(UfwFallback, AddsOnlyAMissingRuleAndNeverBlindlyAtStartUp) {
  const std::string dir = g_dir + "/ufw";
  fs::create_directories(dir);
  const std::string calls = dir + "/calls";
  const std::string program = dir + "/ufw";
  std::ofstream(program) << "#!/bin/sh\necho \"$@\" >> '" << calls << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  std::ofstream(dir + "/ufw.conf") << "# comment\nENABLED=yes\nLOGLEVEL=low\n";
  std::ofstream(dir + "/user.rules") << "*filter\n-A ufw-user-input -p tcp --dport 22 -j ACCEPT\nCOMMIT\n";
  UfwLocations ufw;
  ufw.conf = QString::fromStdString(dir + "/ufw.conf");
  ufw.rules = QString::fromStdString(dir + "/user.rules");
  ufw.program = QString::fromStdString(program);
  CWinFirewallXpSp2::SetUfwLocationsForTesting(ufw);
  const bool as_root = ::geteuid() == 0;  // otherwise ufw runs through pkexec: not here

  CWinFirewallVista firewall;  // no firewalld on any bus here
  ASSERT_TRUE(IsFirewallOsSupported());
  ASSERT_TRUE(firewall.Initialize());
  EXPECT_EQ(firewall.FirewallName(), "ufw");
  EXPECT_FALSE(firewall.FindException(NET_FW_IP_PROTOCOL_UDP, kCameraReplySourcePort, QString()));
  if (as_root) {
    EXPECT_TRUE(firewall.AddException("orvandel", NET_FW_IP_PROTOCOL_UDP, kCameraReplySourcePort, QString()));
    EXPECT_EQ(ReadText(calls), "allow proto udp from any port 4079\n");
  }
  std::ofstream(dir + "/user.rules", std::ios::app) << "-A ufw-user-input -p udp --sport 4079 -j ACCEPT\n";
  fs::remove(calls);
  EXPECT_TRUE(firewall.AddException("orvandel", NET_FW_IP_PROTOCOL_UDP, kCameraReplySourcePort, QString()));
  EXPECT_FALSE(fs::exists(calls)) << "ufw ran for a rule that was there";

  ufw.rules = QString::fromStdString(dir + "/unreadable.rules");
  CWinFirewallXpSp2::SetUfwLocationsForTesting(ufw);
  EXPECT_FALSE(firewall.AddException("orvandel", NET_FW_IP_PROTOCOL_UDP, kCameraReplySourcePort, QString()));
  EXPECT_FALSE(fs::exists(calls)) << "start-up ran ufw without knowing the rule was missing";
  if (as_root) {
    firewall.SetInteractiveQueries(true);
    EXPECT_TRUE(firewall.AddException("orvandel", NET_FW_IP_PROTOCOL_UDP, kCameraReplySourcePort, QString()));
    EXPECT_TRUE(fs::exists(calls));
  }
  CWinFirewallXpSp2::SetUfwLocationsForTesting(UfwLocations{});
}

TEST(FirewallExceptionName, LastExtensionRemoved) {
  EXPECT_EQ(FirewallExceptionName("/usr/bin/orvandel"), "orvandel");
  EXPECT_EQ(FirewallExceptionName("/x/tool.beta.exe"), "tool.beta");
  EXPECT_EQ(FirewallExceptionName("/x/.hidden"), ".hidden");
}

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Namespaces before any thread exists: a network namespace of our own (the lab's), and a
  // mount namespace whose /run is private, where firewalld keeps its temporary files and
  // `ip netns` its namespaces.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  std::string error;
  if (::geteuid() != 0) {
    orv::g_skip = "needs root for network namespaces and firewalld";
  } else if (!std::filesystem::exists(orv::kFirewalld) || !std::filesystem::exists(orv::kDbusDaemon)) {
    orv::g_skip = "firewalld or dbus-daemon is not installed";
  } else if (!orv::lab::EnterPrivateNetwork(&error)) {
    orv::g_skip = error;
  } else if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) {
    std::fprintf(stderr, "cannot make a private /run: %s\n", std::strerror(errno));
    return 1;
  }
  char dir[] = "/tmp/orvandel-firewall-XXXXXX";
  if (!::mkdtemp(dir)) return 1;
  orv::g_dir = dir;
  // Set once, before the first bus connection: the D-Bus library reads it only once.
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + orv::BusSocket()).c_str(), 1);
  int rc = 0;
  {
    QCoreApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(orv::g_dir, ignored);
  return rc;
}
