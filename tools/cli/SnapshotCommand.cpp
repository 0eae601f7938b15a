#include "SnapshotCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "CameraOutput.h"
#include "Discover.h"
#include "Selection.h"
#include "Usage.h"
#include "export/TextSafety.h"
#include "ops/Snapshots.h"

namespace orv::cli {
namespace {

// The folder the pictures go into, open (O_DIRECTORY, O_NOFOLLOW): made 0700 when missing.
int OpenOutputFolder(const std::string& path, std::string& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = "--out " + EscapeForTerminal(path) + ": " + std::strerror(errno);
      return -1;
    }
    if (::mkdir(path.c_str(), 0700) != 0) {
      error = "--out " + EscapeForTerminal(path) + ": cannot make the folder: " + std::strerror(errno);
      return -1;
    }
  } else if (S_ISLNK(st.st_mode)) {
    error = "--out " + EscapeForTerminal(path) + " is a symbolic link: name the folder itself";
    return -1;
  } else if (!S_ISDIR(st.st_mode)) {
    error = "--out " + EscapeForTerminal(path) + " is not a folder";
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) error = "--out " + EscapeForTerminal(path) + ": " + std::strerror(errno);
  return fd;
}

// `bytes` whole into `folder`/`name`: a temporary file of its own (0600), synced, renamed.
bool WriteWhole(int folder, const std::string& name, const std::string& bytes, std::string& error) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
    fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = std::string("cannot write: ") + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == bytes.size() && ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  if (!written || ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    error = std::string("cannot write: ") + std::strerror(written ? errno : saved);
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return true;
}

struct Row {
  std::string address, mac, file;
  SnapshotStatus status = SnapshotStatus::kFailed;
  bool saved = false;
  std::string result;  // the line's words
  std::string reason;  // why not saved; empty when saved
};

// Writes each picture as it comes, on the run's workers; the rows are read after the end.
class Saver final : public SnapshotObserver {
 public:
  Saver(int folder, std::vector<Row>& rows) : folder_(folder), rows_(rows) {}
  void SnapshotFetched(size_t index, const std::string&, Snapshot snapshot) override {
    Row row;
    {
      std::lock_guard<std::mutex> hold(lock_);
      row = rows_[index];
    }
    row.status = snapshot.status;
    if (snapshot.status != SnapshotStatus::kImage) {
      row.reason = snapshot.reason.empty() ? SnapshotStatusText(snapshot.status) : snapshot.reason;
    } else if (const std::string problem = SnapshotImageProblem(snapshot.image); !problem.empty()) {
      row.reason = problem;
    } else if (std::string error; !WriteWhole(folder_, row.file, snapshot.image, error)) {
      row.reason = error;
    } else {
      row.saved = true;
      row.result = "saved " + row.file + " (" + std::to_string(snapshot.image.size()) + " bytes)";
    }
    if (!row.saved) row.result = row.reason;
    std::lock_guard<std::mutex> hold(lock_);
    rows_[index] = std::move(row);
  }
  void SnapshotsEnded() override {}

 private:
  const int folder_;
  std::mutex lock_;
  std::vector<Row>& rows_;  // lock_ while the run works
};

std::string FileName(std::string mac) {
  for (char& c : mac)
    if (c == ':') c = '-';
  return mac + ".jpg";
}

}  // namespace

int SnapshotMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& message) {
    err << "orvandel-cli: " << message << "\n";
    return kExitUsage;
  };
  DiscoveryOptions discovery;
  std::string select, folder;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool matched = false;
    std::string error;
    if (!ParseDiscoveryOption(args, i, discovery, matched, error)) return usage(error);
    if (matched) continue;
    if (a == "--yes") continue;  // nothing to confirm: a snapshot changes nothing
    if (a == "--select" || a == "--out") {
      std::string& target = a == "--select" ? select : folder;
      if (!target.empty()) return usage(a + " is given twice");
      if (i + 1 >= args.size() || args[i + 1].empty())
        return usage(a == "--select" ? "--select takes all or ADDR|MAC|SERIAL[,...]" : "--out takes a DIR");
      target = args[++i];
      continue;
    }
    return usage("unknown option for snapshot: " + a);
  }
  if (select.empty()) return usage("snapshot needs --select all|ADDR|MAC|SERIAL[,...]");
  if (folder.empty()) return usage("snapshot needs --out DIR");
  if (discovery.format == OutputFormat::kTsv) return usage("--tsv goes with discover only");
  std::string error;
  if (select[0] == '@') {
    const std::string source = select;
    if (!ReadSelectionFile(source, in, select, error)) return usage(error);
  }
  {
    std::vector<CameraRecord*> none;
    std::vector<std::string> unmatched;
    if (!SelectCameras(select, {}, none, unmatched, error)) return usage(error);
  }

  CameraSession session;
  if (!LoadCliCredentials(discovery, session, err, error)) return usage(error);
  auto records = RunCliDiscovery(session, discovery, err, error);
  if (!records) {
    err << "orvandel-cli: " << error << "\n";
    return kExitNoDiscovery;
  }
  std::vector<CameraRecord*> selected;
  std::vector<std::string> unmatched;
  std::vector<CameraRecord*> left_out;
  std::vector<AmbiguousItem> ambiguous;
  if (!SelectCameras(select, *records, selected, unmatched, error, &left_out, &ambiguous)) return usage(error);
  if (ReportSelectionFaults(err, unmatched, ambiguous, left_out)) return kExitUsage;
  if (selected.empty()) return usage("no camera found");

  const int fd = OpenOutputFolder(folder, error);
  if (fd < 0) return usage(error);

  // Each camera's file: its MAC, or its address when the MAC is unknown or not its alone.
  std::vector<Row> rows(selected.size());
  std::map<std::string, size_t> mac_count;
  for (const CameraRecord* c : selected) ++mac_count[FormatKnownMac(c->mac)];
  for (size_t i = 0; i < selected.size(); ++i) {
    rows[i].address = selected[i]->ip_address;
    rows[i].mac = FormatKnownMac(selected[i]->mac);
    const bool own = !rows[i].mac.empty() && mac_count[rows[i].mac] == 1;
    rows[i].file = own ? FileName(rows[i].mac)
                       : FileName(rows[i].mac.empty() ? rows[i].address : rows[i].mac + "_" + rows[i].address);
  }
  {
    Saver saver(fd, rows);
    SnapshotRun run(session, selected, saver);
    run.Start();
    run.Wait();
  }
  ::close(fd);

  size_t saved = 0;
  const bool json = discovery.format == OutputFormat::kJson;
  if (json) out << "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (r.saved) ++saved;
    if (json) {
      // The members of the device commands' rows (text empty where there is none), and the file.
      const std::string result =
          r.saved ? "saved"
                  : SnapshotStatusText(r.status == SnapshotStatus::kImage ? SnapshotStatus::kFailed : r.status);
      out << (i ? ",\n  " : "\n  ") << "{\"ip\": \"" << JsonEscape(r.address) << "\", \"result\": \""
          << JsonEscape(result) << "\", \"check\": \"\", \"outcome\": \"\", \"address\": \"" << JsonEscape(r.address)
          << "\", \"mac\": \"" << JsonEscape(r.mac) << "\", \"reason\": \"" << (r.saved ? "" : JsonEscape(r.reason))
          << "\", \"changed\": false, \"file\": \"" << (r.saved ? JsonEscape(r.file) : "") << "\"}";
    } else {
      out << EscapeForTerminal(r.address) << "\t" << (r.mac.empty() ? "-" : r.mac) << "\t"
          << EscapeForTerminal(r.result) << "\n";
    }
  }
  if (json) out << (rows.empty() ? "]\n" : "\n]\n");
  err << "snapshot: " << saved << " of " << rows.size() << (rows.size() == 1 ? " camera" : " cameras") << " saved in "
      << EscapeForTerminal(folder) << "\n";
  const size_t changed = ReportKeyRefusals(session, err);
  return saved == rows.size() && changed == 0 ? kExitOk : kExitFailed;
}

}  // namespace orv::cli
