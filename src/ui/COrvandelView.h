#pragma once
// The single view of the main window: hosts the camera list over its whole area, keeps the
// "Total" and "Selected" status panes current, feeds the configuration pane with the first
// selected camera and opens the web pages of the selected cameras.
//
// It also runs the batch commands on the selected cameras (firmware update, reboot, factory
// reset, IP update, and the free HTTP commands of the HTTP command dialog) as one BatchRun
// at a time and shows what the run tells: each camera's row, the HTTP command dialog's log,
// and one summary box when the run has ended. With checks on, each job checks its change
// after a success: the row shows "checking…" and then what was found in the "Check" column,
// and the summary counts the findings.
//
// Owned by CMainFrame (its central widget). Holds no record: rows point into the frame's
// record list. UI thread only, except the BatchObserver calls, which the run's workers make
// and which only post, queued, to this view (the context object: a call still queued when
// the view goes is dropped). The run lives from its start until its end has been handled
// here, so its results are all handled before the batch counts as over; StopBatch (the
// frame's shutdown) cancels and joins it before the records go.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ops/BatchRun.h"
#include "ops/DeviceCommands.h"

namespace orv {

class CCameraListCtrl;
class CMainFrame;

class COrvandelView : public QWidget, public BatchObserver {
  Q_OBJECT

 public:
  explicit COrvandelView(CMainFrame* frame);
  ~COrvandelView() override;

  CCameraListCtrl* List() const { return list_; }

  // Deletes every row (and with it the rows' progress bars), then "Total : 0" and
  // "Selected : 0". Called at the start of every discovery and at the frame's destruction.
  void ClearCameras();
  // Command 32794: opens each selected camera's page, in row order. No box, no job.
  void ShowSelectedWebPages();

  // The batch commands on the selected rows.
  void UpdateSelectedFirmware();
  void RebootSelected();
  void ResetSelected();
  // `mode`: 0 APIPA, 1 DHCP, 2 STATIC, as the configuration pane shows it.
  void UpdateSelectedIp(int mode, const QString& ip_text, const QString& mask_text, const QString& gateway_text);
  // Starts one free HTTP command per camera (the HTTP command dialog's Send); its logs go
  // to the open dialog. False when nothing was started.
  bool QueueHttpCommands(const std::vector<CameraRecord*>& cameras, const std::string& path);

  // Starts `plan` on `cameras` as the batch of this view; false when one still runs or
  // nothing was started.
  bool StartBatch(const std::vector<CameraRecord*>& cameras, BatchPlan plan);
  // The batch under way (null between batches), and its kind.
  const BatchRun* RunningBatch() const { return batch_.get(); }
  std::optional<CommandKind> BatchKind() const;
  // Cancels the batch under way and waits for its jobs (the frame's shutdown).
  void StopBatch();
  // Cameras of the batch under way whose result this view has not shown yet (the quit
  // question counts them); 0 between batches.
  int32_t OutstandingJobs() const { return outstanding_; }
  // The firmware image of the batch under way (freed with the batch), null otherwise.
  const uint8_t* FirmwareBuffer() const;
  uint32_t FirmwareLength() const;

  // A job's result (the command-result message of the original design), on the UI thread.
  void OnCommandResult(CameraRecord* record, CommandResult result);
  // The summary caption of a batch kind.
  static QString BatchCaption(CommandKind kind);

  // BatchObserver (the run's workers): each posts to the UI thread.
  void CameraStarted(size_t index, CameraRecord* camera) override;
  void CameraProgress(size_t index, CameraRecord* camera, int percent) override;
  void CameraMoved(size_t index, CameraRecord* camera, const AddressChange& change) override;
  void CheckStarted(size_t index, CameraRecord* camera, CommandResult result) override;
  void CheckFound(size_t index, CameraRecord* camera, const CheckResult& check) override;
  void CameraResult(size_t index, CameraRecord* camera, CommandResult result, const std::string& log) override;
  void BatchEnded(const BatchSummary& summary) override;

 private:
  void OnSelectionChanged();
  void OnCommandStarted(CameraRecord* camera);
  void OnCommandProgress(CameraRecord* camera, int percent);
  void OnCheckStarted(CameraRecord* camera, CommandResult result);
  void OnCheckFinished(CameraRecord* camera, const CheckResult& check);
  void OnBatchEnded(const BatchSummary& summary);
  // Clears the results, then asks; false when the command must not go on.
  bool ConfirmBatch(const QString& text, const QString& caption, const QString& details = QString());
  // A batch of `kind` with the window's check settings.
  BatchPlan Plan(CommandKind kind) const;

  CMainFrame* frame_;
  CCameraListCtrl* list_ = nullptr;
  std::unique_ptr<BatchRun> batch_;
  // What each camera's check found in the running batch, until its result arrives.
  std::unordered_map<const CameraRecord*, CheckResult> findings_;
  int32_t outstanding_ = 0;
};

}  // namespace orv
