#pragma once
// The single view of the main window: hosts the camera list over its whole area, keeps the
// "Total" and "Selected" status panes current, feeds the configuration pane with the first
// selected camera and opens the web pages of the selected cameras.
//
// It also runs the batch commands on the selected cameras (firmware update, reboot, factory
// reset, IP update, and the free HTTP commands of the HTTP command dialog), each as a
// BatchRun, and shows what the runs tell: each camera's row, the HTTP command dialog's log,
// and one summary box when a run has ended. With checks on, each job checks its change
// after a success: the row shows "checking…" and then what was found in the "Check" column,
// and the summary counts the findings.
//
// Several batches may run at once, on different cameras: a camera belongs to one batch
// until its result has come (its row is busy, and a command on a selection holding it is
// refused). While every camera of the batches under way is past its command (their checks
// wait for cameras to come back), discovery runs too; a camera that is found again while
// its batch works on it gets a busy row, and the batch's news reaches that row (matched by
// MAC). StopChecks ends the waiting checks of every batch.
//
// Owned by CMainFrame (its central widget). Holds no record: rows point into the frame's
// record list, and each run holds its own cameras' records. UI thread only, except the
// BatchObserver calls, which each run's workers make on that run's watcher and which only
// post, queued, to this view with the batch's number (a call still queued when the view
// goes is dropped; one for a batch already gone finds no batch). A run lives from its start
// until its end has been handled here, so its results are all handled before it counts as
// over; StopBatch (the frame's shutdown) cancels and joins every run before the records go.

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

class COrvandelView : public QWidget {
  Q_OBJECT

 public:
  explicit COrvandelView(CMainFrame* frame);
  ~COrvandelView() override;

  CCameraListCtrl* List() const { return list_; }

  // Deletes every row (and with it the rows' progress bars, and a comparison with a saved
  // list with its counts in the status bar), then "Total : 0" and "Selected : 0". Called at
  // the start of every discovery and at the frame's destruction.
  void ClearCameras();
  // Command 32794: opens each selected camera's page, in row order. No box, no job.
  void ShowSelectedWebPages();

  // The batch commands on the selected rows.
  void UpdateSelectedFirmware();
  void RebootSelected();
  void ResetSelected();
  // Command 32804: the set-time dialog, then its batch (the dialog is the confirmation).
  void SetTimeSelected();
  // `mode`: 0 APIPA, 1 DHCP, 2 STATIC, as the configuration pane shows it.
  void UpdateSelectedIp(int mode, const QString& ip_text, const QString& mask_text, const QString& gateway_text);
  // An address plan's batch ("Apply address plan…"): `cameras[k]` gets `settings[k]`, with the
  // window's check. Refused with the busy box, as the other commands are, when one of them is
  // still in a batch; the results of the idle rows are cleared first. False when nothing started.
  bool StartAddressPlan(const std::vector<CameraRecord*>& cameras, std::vector<AddressSetting> settings);
  // Starts one free HTTP command per camera (the HTTP command dialog's Send); its logs go
  // to the open dialog. False when nothing was started.
  bool QueueHttpCommands(const std::vector<CameraRecord*>& cameras, const std::string& path);
  // "Change password…" on the selected cameras (COrvandelViewPasswords.cpp): the dialog,
  // the word for cameras reached over plain HTTP, then the first cameras as one batch and,
  // once the user has seen how they did, the rest as another. Each camera whose check
  // logged in with its new password gets it as its own account (by MAC); the others keep
  // theirs. Generated passwords are shown once at the end. One change at a time.
  void ChangeSelectedPasswords();
  bool PasswordChangeRunning() const { return password_change_ != nullptr; }

  // Starts `plan` on `cameras` as a batch of this view; false when one of them is still in
  // a batch (its row is busy) or nothing was started.
  bool StartBatch(const std::vector<CameraRecord*>& cameras, BatchPlan plan);
  // The oldest batch under way (null between batches), and its kind.
  const BatchRun* RunningBatch() const;
  std::optional<CommandKind> BatchKind() const;
  // The kind among the batches under way whose interruption would harm most (firmware
  // first, then reset, IP update, reboot, HTTP commands); none between batches.
  std::optional<CommandKind> RiskiestKind() const;
  // Whether an HTTP command batch is under way (the dialog waits for its own).
  bool HttpCommandsRunning() const;
  // Cancels every batch under way and waits for their jobs (the frame's shutdown).
  void StopBatch();
  // Ends the waiting checks of every batch: those cameras read "not checked".
  void StopChecks();
  // Cameras of the batches under way whose result this view has not shown yet (the quit
  // question counts them); 0 between batches.
  int32_t OutstandingJobs() const;
  // Of those, the ones whose command still runs (no check begun), and the ones checking.
  int32_t CamerasInCommand() const;
  int32_t CamerasChecking() const;
  // False when a selected row's camera is still in a batch.
  bool SelectionFree() const;
  // A row just added by a discovery: busy, with its batch's state, when a batch still works
  // on that camera.
  void ShowBatchStateOf(CameraRecord* record);
  // The firmware image of the oldest firmware batch under way, null otherwise.
  const uint8_t* FirmwareBuffer() const;
  uint32_t FirmwareLength() const;

  // A result that belongs to no batch (shown, counted nowhere), on the UI thread.
  void OnCommandResult(CameraRecord* record, CommandResult result);
  // The summary caption of a batch kind.
  static QString BatchCaption(CommandKind kind);

 private:
  struct Batch;
  class Watch;

  void OnSelectionChanged();
  Batch* FindBatch(uint64_t id) const;
  // The list's record of a batch's camera: the same one, or the row of a camera found
  // again since (same MAC); null when the list has none.
  CameraRecord* RowFor(CameraRecord* camera) const;
  void OnCommandStarted(uint64_t batch, CameraRecord* camera);
  void OnCommandProgress(CameraRecord* camera, int percent);
  void OnCheckStarted(uint64_t batch, CameraRecord* camera, CommandResult result);
  void OnCheckFinished(uint64_t batch, CameraRecord* camera, const CheckResult& check);
  void OnMoved(CameraRecord* camera, const AddressChange& change);
  void OnResult(uint64_t batch, CameraRecord* camera, CommandResult result);
  void OnBatchEnded(uint64_t batch, const BatchSummary& summary);
  // The cameras of a run that got no password because they take only Basic over plain
  // HTTP, with the run's plan: asked about once the run is gone.
  struct PlainBasicOffer {
    struct Camera {
      std::string key;  // MAC, or the address of a camera without one
      size_t index;     // its place in the run
      QString who;      // "name (address)"
    };
    BatchPlan plan;
    std::vector<Camera> cameras;
  };
  PlainBasicOffer BasicRefusedOf(const BatchRun& run) const;
  // Asks once whether those cameras may have the password, and if so runs the command
  // again for them.
  void OfferPlainBasic(PlainBasicOffer offer);
  // Refuses (with a box saying which) when one of `cameras` is still in a batch.
  bool RefuseBusy(const std::vector<CameraRecord*>& cameras);
  // Clears the results of the idle rows, then asks; false when the command must not go on.
  bool ConfirmBatch(const QString& text, const QString& caption, const QString& details = QString());
  // A batch of `kind` with the window's check settings.
  BatchPlan Plan(CommandKind kind) const;

  // The password change under way (between its batches too); its passwords are wiped when
  // it goes.
  struct PasswordChange;
  // Sends the next `count` cameras of the change as one batch; false when none could start.
  bool StartPasswordWave(size_t count);
  uint64_t PasswordWaveBatch() const;
  // A wave's batch ended: the accounts that the check saw logged in go to the credentials.
  void KeepNewPasswords(const BatchRun& run);
  // Then the question about the rest, or the end of the change (`text`: the batch's box).
  void PasswordWaveEnded(const QString& text, bool cancelled);
  void EndPasswordChange(const QString& text);
  std::unique_ptr<PasswordChange> password_change_;

  CMainFrame* frame_;
  CCameraListCtrl* list_ = nullptr;
  std::vector<std::unique_ptr<Batch>> batches_;  // oldest first
  uint64_t next_batch_ = 1;
};

}  // namespace orv
