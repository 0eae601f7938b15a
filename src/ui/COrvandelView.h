#pragma once
// The single view of the main window: hosts the camera list over its whole area, keeps the
// "Total" and "Selected" status panes current, feeds the configuration pane with the first
// selected camera and opens the web pages of the selected cameras.
//
// It also runs the batch commands on the selected cameras (firmware update, reboot, factory
// reset, IP update, and the free HTTP commands of the HTTP command dialog) and handles their
// results: one command job per camera on the frame's command pool, each reporting back
// here; one summary box when the last job of a batch has reported. With checks on, each job
// checks its change after a success: the row shows "checking…" and then what was found in
// the "Check" column, and the summary counts the findings.
//
// Owned by CMainFrame (its central widget). Holds no record: rows point into the frame's
// record list. UI thread only, except the CommandReceiver calls, which workers make and
// which only post to the UI thread through the frame's messenger.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "http/DeviceCommands.h"

class QTimer;

namespace orv {

class CCameraListCtrl;
class CMainFrame;

class COrvandelView : public QWidget, public CommandReceiver {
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
  // Queues one free HTTP command per camera (the HTTP command dialog's Send). `path` must
  // stay unchanged until every job has reported. False when nothing was queued.
  bool QueueHttpCommands(const std::vector<CameraRecord*>& cameras, const std::string& path,
                         CommandLogReceiver* log_receiver);

  // Replaces the firmware buffer with the whole file. False (buffer empty) when the file is
  // missing, empty, unreadable, shorter than its size or too large for one job.
  bool ReadFirmwareFile(const QString& path);
  const uint8_t* FirmwareBuffer() const { return firmware_.get(); }
  uint32_t FirmwareLength() const { return firmware_length_; }
  void FreeFirmwareBuffer();

  // Command jobs queued here whose result has not been handled yet.
  int32_t OutstandingJobs() const { return outstanding_.load(); }

  // A job's result (the command-result message of the original design), on the UI thread.
  void OnCommandResult(CameraRecord* record, int result);
  // The summary caption of a batch kind.
  static QString BatchCaption(CommandKind kind);

  // CommandReceiver (worker threads): each posts to the UI thread.
  void CommandStarted(CameraRecord* camera) override;
  void CommandFinished(CameraRecord* camera, int result) override;
  void CommandProgress(CameraRecord* camera, int percent) override;
  void CheckStarted(CameraRecord* camera, int result) override;
  void CheckFinished(CameraRecord* camera, CheckResult check) override;
  void AddressChanged(CameraRecord* camera, AddressChange change) override;

 private:
  void OnSelectionChanged();
  void OnCommandStarted(CameraRecord* camera);
  void OnCommandProgress(CameraRecord* camera, int percent);
  void OnCheckStarted(CameraRecord* camera, int result);
  void OnCheckFinished(CameraRecord* camera, const CheckResult& check);
  // Clears the results, then asks; false when the command must not go on.
  bool ConfirmBatch(const QString& text, const QString& caption);
  // A batch of `kind` that reports here and stops when the window closes.
  CommandBatch Batch(CommandKind kind);
  // Starts the pool and queues one job per camera; false when nothing was queued.
  bool QueueBatch(const std::vector<CameraRecord*>& cameras, const CommandBatch& batch);
  // Ends the batch with its summary once every result is in and the pool is idle.
  void JudgeCompletion();

  CMainFrame* frame_;
  CCameraListCtrl* list_ = nullptr;
  QTimer* completion_timer_ = nullptr;
  std::unique_ptr<uint8_t[]> firmware_;
  uint32_t firmware_length_ = 0;
  std::atomic<int32_t> outstanding_{0};
  CheckCounts check_counts_{};  // the findings of the batch under way
};

}  // namespace orv
