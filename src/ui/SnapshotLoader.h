#pragma once
// Fetches the listed cameras' snapshots in the background and puts what came into their
// rows of the list: the thumbnail, or the words that say why there is none ("No snapshot",
// "Broken image"...) with the reason in the cell's tooltip.
//
// Each Fetch is one SnapshotRun of the core on the cameras given; its workers fetch, and
// decode what they fetched (DecodeSnapshotImage, on the worker: never the UI thread, and
// never more than the run's few images in memory at once), then post the small result to
// this loader, queued. A camera fetched again (a refresh while the first run still works)
// shows the result of its latest fetch only.
//
// Only cameras that may be contacted are fetched: after a discovery (Fetch with
// `user_asked` false) those whose address the list trusts; at a user's refresh also those
// the user acts on knowingly, never an address marked never to be contacted or one where
// another device answers. The others read "No snapshot" with the reason.
//
// Ownership and threads: owned by the main frame, UI thread only but for the run's
// observer (the run's workers), which only posts to this object with the run's number: a
// post for a run already gone finds no run and is dropped. CancelAll (a new discovery, the
// frame's shutdown, the toggle switched off) cancels and waits for every run before the
// records may go; nothing of a cancelled run reaches the list afterwards. The destructor
// does the same.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/CameraRecord.h"
#include "ops/CameraSession.h"
#include "ops/Snapshots.h"
#include "ui/CameraListModel.h"
#include "ui/SnapshotImages.h"

namespace orv {

class CCameraListCtrl;

// What a worker hands over for one camera: its snapshot decoded, or why there is none.
struct FetchedSnapshot {
  SnapshotStatus status = SnapshotStatus::kFailed;
  SnapshotPicture picture;  // with kImage: the decoded image or why it was refused
  QDateTime taken;          // when it arrived (kImage)
  QString reason;           // the core's words (kept short, control characters removed)
};

// Any thread but the UI thread: decodes `snapshot`'s image, if any (the bytes go with it).
FetchedSnapshot DecodeFetchedSnapshot(Snapshot snapshot);
// UI thread: what the list's row keeps and shows of it.
CameraListModel::RowSnapshot ShownSnapshot(FetchedSnapshot fetched);

class SnapshotLoader : public QObject {
  Q_OBJECT

 public:
  SnapshotLoader(CameraSession& session, CCameraListCtrl* list, QObject* parent = nullptr);
  ~SnapshotLoader() override;

  // Starts one run on `cameras` (their cells read "Loading…" until their result comes).
  void Fetch(const std::vector<CameraRecord*>& cameras, bool user_asked);
  // Cancels every run and waits for their workers; the cells still loading are emptied.
  void CancelAll();
  // Runs whose end has not been handled yet.
  size_t RunsUnderWay() const { return runs_.size(); }

 Q_SIGNALS:
  // A row's snapshot changed (the configuration pane shows the selected camera's).
  void SnapshotShown(const orv::CameraRecord* record);
  // The last run under way ended.
  void AllEnded();

 private:
  class Watch;
  struct Run;
  void OnFetched(uint64_t run, size_t index, FetchedSnapshot fetched);
  void OnEnded(uint64_t run);
  Run* FindRun(uint64_t id) const;

  CameraSession& session_;
  CCameraListCtrl* const list_;
  uint64_t next_run_ = 1;
  std::vector<std::unique_ptr<Run>> runs_;
  // The run whose result each camera shows (its latest fetch).
  std::unordered_map<const CameraRecord*, uint64_t> latest_;
};

}  // namespace orv
