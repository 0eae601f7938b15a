#include "ui/SnapshotLoader.h"

#include <QLocale>
#include <algorithm>
#include <chrono>

#include "ui/CCameraListCtrl.h"
#include "ui/UiThread.h"

namespace orv {

namespace {

constexpr qsizetype kReasonMaxChars = 300;

// A camera's words may reach a tooltip: no control character, bounded, and never the start
// of the tip (which is always the window's own words, so it is never taken for rich text).
QString PlainReason(const std::string& text) {
  QString out = QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(text.size(), size_t{1200})));
  for (QChar& c : out)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = QLatin1Char(' ');
  out = out.simplified();
  if (out.size() > kReasonMaxChars) out = out.left(kReasonMaxChars) + QStringLiteral("…");
  return out;
}

QString Tip(const QString& words, const QString& reason) {
  return reason.isEmpty() ? words : words + QStringLiteral(": ") + reason;
}

}  // namespace

FetchedSnapshot DecodeFetchedSnapshot(Snapshot snapshot) {
  FetchedSnapshot fetched;
  fetched.status = snapshot.status;
  fetched.reason = PlainReason(snapshot.reason);
  if (snapshot.status == SnapshotStatus::kImage) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(snapshot.taken.time_since_epoch());
    fetched.taken = QDateTime::fromMSecsSinceEpoch(ms.count());
    const QByteArray bytes =
        QByteArray::fromRawData(snapshot.image.data(), static_cast<qsizetype>(snapshot.image.size()));
    fetched.picture = DecodeSnapshotImage(bytes);
  }
  return fetched;
}

CameraListModel::RowSnapshot ShownSnapshot(FetchedSnapshot fetched) {
  ORV_ASSERT_UI_THREAD();
  CameraListModel::RowSnapshot shown;
  auto refused = [&](const QString& words, const QString& reason) {
    shown.text = words;
    shown.tip = Tip(words, reason);
  };
  switch (fetched.status) {
    case SnapshotStatus::kImage:
      switch (fetched.picture.outcome) {
        case SnapshotPicture::Outcome::kImage:
          shown.thumbnail = QPixmap::fromImage(fetched.picture.thumbnail);
          shown.pane_jpeg = std::move(fetched.picture.pane_jpeg);
          shown.taken = fetched.taken;
          shown.tip = SnapshotTexts::tr("Snapshot, %1 x %2 pixels, taken %3")
                          .arg(fetched.picture.size.width())
                          .arg(fetched.picture.size.height())
                          .arg(fetched.taken.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
          break;
        case SnapshotPicture::Outcome::kTooLarge:
          refused(SnapshotTexts::TooLarge(), fetched.picture.detail);
          break;
        case SnapshotPicture::Outcome::kBroken:
          refused(SnapshotTexts::Broken(), fetched.picture.detail);
          break;
      }
      break;
    case SnapshotStatus::kNoSnapshot:
      refused(SnapshotTexts::NoSnapshot(), fetched.reason);
      break;
    case SnapshotStatus::kUnauthorized:
    case SnapshotStatus::kBasicRefused:
      refused(SnapshotTexts::Refused(), fetched.reason);
      break;
    case SnapshotStatus::kCertificateChanged:
      refused(SnapshotTexts::KeyChanged(), fetched.reason);
      break;
    case SnapshotStatus::kTooLarge:
      refused(SnapshotTexts::TooLarge(), fetched.reason);
      break;
    case SnapshotStatus::kTimedOut:
      refused(SnapshotTexts::TimedOut(), fetched.reason);
      break;
    case SnapshotStatus::kFailed:
      refused(SnapshotTexts::Failed(), fetched.reason);
      break;
  }
  return shown;
}

// Told by the run's workers; decodes there and posts the small result, queued.
class SnapshotLoader::Watch final : public SnapshotObserver {
 public:
  Watch(SnapshotLoader* loader, uint64_t run) : loader_(loader), run_(run) {}

  void SnapshotFetched(size_t index, const std::string&, Snapshot snapshot) override {
    FetchedSnapshot fetched = DecodeFetchedSnapshot(std::move(snapshot));
    QMetaObject::invokeMethod(
        loader_,
        [loader = loader_, run = run_, index, fetched = std::move(fetched)]() mutable {
          loader->OnFetched(run, index, std::move(fetched));
        },
        Qt::QueuedConnection);
  }
  void SnapshotsEnded() override {
    QMetaObject::invokeMethod(
        loader_, [loader = loader_, run = run_] { loader->OnEnded(run); }, Qt::QueuedConnection);
  }

 private:
  SnapshotLoader* const loader_;
  const uint64_t run_;
};

struct SnapshotLoader::Run {
  uint64_t id = 0;
  std::vector<CameraRecord*> cameras;  // by the run's index; read on the UI thread only
  std::unique_ptr<Watch> watch;
  std::unique_ptr<SnapshotRun> run;  // goes first (cancels and waits), then its watch
};

SnapshotLoader::SnapshotLoader(CameraSession& session, CCameraListCtrl* list, QObject* parent)
    : QObject(parent), session_(session), list_(list) {}

SnapshotLoader::~SnapshotLoader() { CancelAll(); }

void SnapshotLoader::Fetch(const std::vector<CameraRecord*>& cameras, bool user_asked) {
  ORV_ASSERT_UI_THREAD();
  auto run = std::make_unique<Run>();
  run->id = next_run_++;
  for (CameraRecord* record : cameras) {
    if (!record || list_->RowOf(record) < 0) continue;
    const bool never = record->address_trust == AddressTrust::kNever || !record->identity_doubt.empty();
    if (never || (!user_asked && record->address_trust != AddressTrust::kConfirmed)) {
      CameraListModel::RowSnapshot none;
      none.text = SnapshotTexts::NoSnapshot();
      none.tip = Tip(none.text, never ? SnapshotTexts::tr("this address is never contacted")
                                      : SnapshotTexts::tr("the reply came from another address; refresh to ask it"));
      list_->SetSnapshot(record, std::move(none));
      latest_.erase(record);
      Q_EMIT SnapshotShown(record);
      continue;
    }
    run->cameras.push_back(record);
  }
  if (run->cameras.empty()) return;
  for (CameraRecord* record : run->cameras) {
    CameraListModel::RowSnapshot loading;
    loading.text = SnapshotTexts::Loading();
    list_->SetSnapshot(record, std::move(loading));
    latest_[record] = run->id;
    Q_EMIT SnapshotShown(record);
  }
  run->watch = std::make_unique<Watch>(this, run->id);
  run->run = std::make_unique<SnapshotRun>(session_, run->cameras, *run->watch);
  run->run->Start();
  runs_.push_back(std::move(run));
}

void SnapshotLoader::CancelAll() {
  ORV_ASSERT_UI_THREAD();
  for (const std::unique_ptr<Run>& run : runs_) run->run->Cancel();
  std::vector<std::unique_ptr<Run>> gone = std::move(runs_);
  runs_.clear();
  gone.clear();  // each run waits for its workers; their posts find no run
  for (const auto& [record, run] : latest_) {
    const CameraListModel::RowSnapshot* shown = list_->SnapshotOf(record);
    if (shown && shown->text == SnapshotTexts::Loading()) list_->SetSnapshot(record, {});
  }
  latest_.clear();
}

SnapshotLoader::Run* SnapshotLoader::FindRun(uint64_t id) const {
  for (const std::unique_ptr<Run>& run : runs_)
    if (run->id == id) return run.get();
  return nullptr;
}

void SnapshotLoader::OnFetched(uint64_t run_id, size_t index, FetchedSnapshot fetched) {
  ORV_ASSERT_UI_THREAD();
  Run* run = FindRun(run_id);
  if (!run || index >= run->cameras.size()) return;
  CameraRecord* record = run->cameras[index];
  const auto latest = latest_.find(record);
  if (latest == latest_.end() || latest->second != run_id) return;  // a later fetch shows
  latest_.erase(latest);
  list_->SetSnapshot(record, ShownSnapshot(std::move(fetched)));
  Q_EMIT SnapshotShown(record);
}

void SnapshotLoader::OnEnded(uint64_t run_id) {
  ORV_ASSERT_UI_THREAD();
  const auto it =
      std::find_if(runs_.begin(), runs_.end(), [run_id](const std::unique_ptr<Run>& run) { return run->id == run_id; });
  if (it == runs_.end()) return;
  std::unique_ptr<Run> ended = std::move(*it);
  runs_.erase(it);
  // Cameras the run never told of (it cannot skip one, but a cell must not say "Loading…" for ever).
  for (CameraRecord* record : ended->cameras) {
    const auto latest = latest_.find(record);
    if (latest == latest_.end() || latest->second != run_id) continue;
    latest_.erase(latest);
    list_->SetSnapshot(record, {});
    Q_EMIT SnapshotShown(record);
  }
  ended.reset();
  if (runs_.empty()) Q_EMIT AllEnded();
}

}  // namespace orv
