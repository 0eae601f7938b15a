#include "ops/ChangeLog.h"

#include <pwd.h>
#include <sys/uio.h>
#define SD_JOURNAL_SUPPRESS_LOCATION  // no source file and line in the entries
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/Ipv4.h"
#include "base/StateFiles.h"
#include "export/TextSafety.h"
#include "ops/BatchRun.h"

namespace orv {
namespace {

constexpr size_t kMaxLoggedPath = 512;
constexpr size_t kJournalQueue = 1024;
// journald's own socket: where it is missing no journald runs (a container, a build chroot).
constexpr char kJournalSocket[] = "/run/systemd/journal/socket";

struct LocalNames {
  std::string user;
  std::string host;
};

const LocalNames& Local() {
  static const LocalNames names = [] {
    LocalNames n;
    const uid_t uid = ::geteuid();
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
      n.user = found->pw_name;
    else
      n.user = std::to_string(uid);
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) n.host = host;
    return n;
  }();
  return names;
}

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

void Field(std::string& out, const char* name, std::string_view value) {
  out += '"';
  out += name;
  out += "\":\"";
  out += JsonStringContent(value);
  out += '"';
}

std::string ParametersJson(const std::vector<ChangeParameter>& parameters) {
  std::string out = "{";
  for (size_t i = 0; i < parameters.size(); ++i) {
    const ChangeParameter& p = parameters[i];
    if (i) out += ',';
    out += '"' + JsonStringContent(p.name) + "\":";
    out += p.number ? p.value : '"' + JsonStringContent(p.value) + '"';
  }
  return out + "}";
}

}  // namespace

const char* ChangeAction(CommandKind kind) {
  switch (kind) {
    case CommandKind::FirmwareUpdate:
      return "firmware";
    case CommandKind::Reboot:
      return "reboot";
    case CommandKind::FactoryReset:
      return "factory-reset";
    case CommandKind::SetIp:
      return "set-ip";
    case CommandKind::SetTime:
      return "set-time";
    case CommandKind::HttpCommand:
      break;
    case CommandKind::SetPassword:
      return "set-password";
  }
  return "http";
}

std::string LoggedHttpPath(std::string_view path_and_query) {
  std::string_view path = path_and_query.substr(0, path_and_query.find_first_of("?#"));
  if (path.size() > kMaxLoggedPath) {
    size_t cut = kMaxLoggedPath;
    while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) --cut;
    path = path.substr(0, cut);
  }
  return std::string(path);
}

ChangeRecord BatchChange(const BatchPlan& plan, size_t index, const CameraRecord& camera, CommandResult result,
                         const CheckResult* check, std::string_view firmware_sha256) {
  ChangeRecord change;
  change.time = UtcNow();
  change.user = Local().user;
  change.host = Local().host;
  change.mac = camera.mac_text;
  change.address = camera.ip_address;
  change.name = camera.name;
  change.action = ChangeAction(plan.kind);
  switch (plan.kind) {
    case CommandKind::FirmwareUpdate:
      change.parameters = {{"image_size", std::to_string(plan.firmware.size()), true},
                           {"image_sha256", std::string(firmware_sha256)}};
      break;
    case CommandKind::SetIp: {
      // As the jobs are given them: the camera's own settings of an address plan, or the
      // first address plus k.
      const AddressSetting setting = plan.SettingFor(index);
      change.parameters.push_back({"addressing", AddressingModeText(setting.addressing)});
      if (setting.addressing == Addressing::Static) {
        change.parameters.push_back({"address", FormatDottedNet(setting.address)});
        change.parameters.push_back({"mask", FormatDottedNet(setting.mask)});
        change.parameters.push_back({"gateway", FormatDottedNet(setting.gateway)});
      }
      break;
    }
    case CommandKind::HttpCommand:
      change.parameters.push_back({"path", LoggedHttpPath(plan.http_path)});
      break;
    case CommandKind::SetPassword:
      // The account whose password changed; never the password.
      change.parameters.push_back({"account", plan.password.user});
      break;
    case CommandKind::SetTime: {
      change.parameters.push_back({"mode", plan.time.ntp ? "ntp" : "from-pc"});
      std::string servers;
      for (const std::string& server : plan.time.servers) servers += (servers.empty() ? "" : ",") + server;
      if (plan.time.ntp) change.parameters.push_back({"servers", servers});
      break;
    }
    case CommandKind::Reboot:
    case CommandKind::FactoryReset:
      break;
  }
  change.result = ResultText(result);
  change.outcome = OutcomeText(result, check);
  if (check && check->outcome != CheckOutcome::kNone) {
    change.check = check->text;
    change.check_outcome = CheckOutcomeWord(check->outcome);
  }
  return change;
}

std::string ChangeLogLine(const ChangeRecord& change) {
  std::string line = "{";
  const std::pair<const char*, const std::string*> leading[] = {
      {"time", &change.time},       {"user", &change.user}, {"host", &change.host},    {"mac", &change.mac},
      {"address", &change.address}, {"name", &change.name}, {"action", &change.action}};
  for (const auto& [name, value] : leading) {
    Field(line, name, *value);
    line += ',';
  }
  line += "\"parameters\":" + ParametersJson(change.parameters) + ",";
  Field(line, "result", change.result);
  line += ',';
  Field(line, "outcome", change.outcome);
  line += ',';
  Field(line, "check", change.check);
  line += ',';
  Field(line, "check_outcome", change.check_outcome);
  return line + "}\n";
}

std::vector<std::string> ChangeJournalFields(const ChangeRecord& change) {
  const std::string mac = EscapeForTerminal(change.mac);
  const std::string address = EscapeForTerminal(change.address);
  std::string message = change.action + " " + change.mac + " (" + change.address + "): " + change.outcome;
  if (!change.check.empty()) message += "; check: " + change.check;
  return {"MESSAGE=" + EscapeForTerminal(message),
          "PRIORITY=6",
          "SYSLOG_IDENTIFIER=orvandel",
          "ORVANDEL_ACTION=" + change.action,
          "ORVANDEL_CAMERA_MAC=" + mac,
          "ORVANDEL_CAMERA_ADDRESS=" + address,
          "ORVANDEL_CAMERA_NAME=" + EscapeForTerminal(change.name),
          "ORVANDEL_PARAMETERS=" + ParametersJson(change.parameters),
          "ORVANDEL_RESULT=" + EscapeForTerminal(change.outcome),
          "ORVANDEL_CHECK=" + EscapeForTerminal(change.check),
          "ORVANDEL_CHECK_OUTCOME=" + change.check_outcome,
          "ORVANDEL_USER=" + EscapeForTerminal(change.user)};
}

// The journal's sender: one thread and its queue, shared with the thread so that a thread
// still blocked in a send when the log goes (a journald that reads nothing) can be left
// to end on its own.
class StateChangeLog::Journal {
 public:
  Journal() : queue_(std::make_shared<Queue>()) { thread_ = std::thread(&Journal::Send, queue_); }
  ~Journal() {
    std::unique_lock<std::mutex> lock(queue_->lock);
    queue_->stop = true;
    queue_->changed.notify_all();
    const bool drained = queue_->changed.wait_for(lock, std::chrono::seconds(1), [&] { return queue_->done; });
    lock.unlock();
    if (drained)
      thread_.join();
    else
      thread_.detach();
  }

  void Post(std::vector<std::string> fields) {
    std::lock_guard<std::mutex> lock(queue_->lock);
    if (queue_->entries.size() >= kJournalQueue) return;
    queue_->entries.push_back(std::move(fields));
    queue_->changed.notify_all();
  }

 private:
  struct Queue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<std::string>> entries;  // lock
    bool stop = false;                             // lock
    bool done = false;                             // lock: the thread has sent its last
  };

  static void Send(std::shared_ptr<Queue> queue) {
    std::unique_lock<std::mutex> lock(queue->lock);
    for (;;) {
      queue->changed.wait(lock, [&] { return queue->stop || !queue->entries.empty(); });
      if (queue->entries.empty()) break;
      const std::vector<std::string> fields = std::move(queue->entries.front());
      queue->entries.pop_front();
      lock.unlock();
      std::vector<iovec> parts;
      for (const std::string& f : fields) parts.push_back({const_cast<char*>(f.data()), f.size()});
      ::sd_journal_sendv(parts.data(), static_cast<int>(parts.size()));  // no journal: no failure
      lock.lock();
    }
    queue->done = true;
    queue->changed.notify_all();
  }

  std::shared_ptr<Queue> queue_;
  std::thread thread_;
};

StateChangeLog::StateChangeLog() : path_(StateFilePath("changes.log")) {
  if (::access(kJournalSocket, W_OK) == 0) journal_ = std::make_unique<Journal>();
}

StateChangeLog::~StateChangeLog() = default;

bool StateChangeLog::Record(const ChangeRecord& change, std::string& error) {
  if (journal_) journal_->Post(ChangeJournalFields(change));
  if (path_.empty()) {
    error = "no folder for Orvandel's state (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  if (!EnsureStateDirectory(error)) return false;
  return AppendStateLine(path_, ChangeLogLine(change), error);
}

}  // namespace orv
