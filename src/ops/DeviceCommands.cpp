#include "ops/DeviceCommands.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "base/Contract.h"
#include "base/Ipv4.h"
#include "model/DeviceCredentials.h"
#include "net/auth/HttpAuth.h"
#include "ops/NewPasswords.h"
#include "ops/ProtocolRegistry.h"
#include "protocols/onvif/OnvifDevice.h"

namespace orv {
namespace {

void Report(const CommandJob* job, CommandResult result) {
  if (job->receiver) job->receiver->CommandFinished(job->camera, result);
}

}  // namespace

void ApplyAddressChange(CameraRecord& camera, const AddressChange& change) {
  CopyText(camera.ip_mode, AddressingModeText(change.addressing));
  if (change.addressing == Addressing::Static) {
    CopyText(camera.ip_address, FormatDottedNet(change.address));
    camera.subnet_mask = change.mask;
    camera.gateway = change.gateway;
  }
  // An ONVIF camera's device service follows it, so every later request goes there.
  if (change.addressing == Addressing::Static && !camera.device_service.empty())
    CopyText(camera.device_service, onvif::DeviceUrlAt(camera.device_service, camera.ip_address),
             kMaxDeviceServiceText);
}

DeviceTarget MakeTarget(const CameraRecord& camera, DeviceCredentials credentials, AuthCache* auth_cache,
                        const std::atomic<bool>* cancel) {
  DeviceTarget target;
  target.address = camera.ip_address;
  target.port = camera.http_port;
  std::copy(std::begin(camera.mac), std::end(camera.mac), std::begin(target.mac));
  target.local_address = camera.local_address;
  target.device_service = camera.device_service;
  target.credentials = std::move(credentials);
  target.auth_cache = auth_cache;
  target.cancel = cancel;
  target.tls = camera.http_tls;
  return target;
}

namespace {

// The command of the job's kind through `driver`; reports an acknowledged move and the free
// command's log on the way.
CommandResult RunDriver(const CameraDriver& driver, const DeviceTarget& target, CommandJob* job) {
  switch (job->kind) {
    case CommandKind::FirmwareUpdate: {
      UploadProgress progress;
      if (job->receiver) progress = [job](int percent) { job->receiver->CommandProgress(job->camera, percent); };
      const size_t length = job->data_length > 0 ? static_cast<size_t>(job->data_length) : 0;
      return driver.UpdateFirmware(target, {static_cast<const uint8_t*>(job->data), length}, progress);
    }
    case CommandKind::Reboot:
      return driver.Reboot(target);
    case CommandKind::FactoryReset:
      return driver.FactoryReset(target);
    case CommandKind::SetIp: {
      const SetAddressOutcome set =
          driver.SetAddress(target, {job->addressing, job->new_address, job->new_mask, job->new_gateway});
      // Handed to the receiver, which writes the record.
      if (set.moved && job->receiver)
        job->receiver->AddressChanged(
            job->camera, AddressChange{job->addressing, job->new_address, job->new_mask, job->new_gateway});
      return set.result;
    }
    case CommandKind::HttpCommand: {
      const std::string_view command = job->data ? static_cast<const char*>(job->data) : "";
      FreeCommandOutcome sent = driver.SendCommand(target, command);
      if (job->log_receiver) job->log_receiver->CommandLog(std::move(sent.log));
      return sent.result;
    }
    case CommandKind::SetPassword: {
      const std::string* password = job->password ? job->password->For(job->password_index) : nullptr;
      if (!password || password->empty()) return CommandResult::kFail;  // nothing to send
      return driver.SetPassword(
          target, {job->password->user, *password, job->password->plain_http || target.credentials.plain_basic});
    }
    case CommandKind::SetTime:
      return driver.SetTime(target, job->time);
  }
  return CommandResult::kFail;
}

}  // namespace

int RunCommandJob(CommandJob* job) {
  std::unique_ptr<CommandJob> owned(job);
  if (job->receiver) job->receiver->CommandStarted(job->camera);
  if (job->addressing != Addressing::Static) {
    job->new_address = 0;
    job->new_mask = 0;
    job->new_gateway = 0;
  }
  // The protocol of this command for a camera found the way this one was.
  const CameraDriver& driver = DriverFor(job->camera.origin, job->kind);
  // An address that cannot be a camera's (named by whoever answered discovery) gets no
  // request and no password; the set-IP datagram goes to the camera's MAC, not there.
  if (job->camera.address_trust == AddressTrust::kNever && driver.UsesCameraAddress()) {
    if (job->kind == CommandKind::HttpCommand && job->log_receiver)
      job->log_receiver->CommandLog(std::string(job->camera.ip_address) +
                                    " : Not sent: the address cannot be a camera's\r\n" + kCommandLogSeparator);
    Report(job, job->kind == CommandKind::HttpCommand ? CommandResult::kNotAvailable : CommandResult::kFail);
    return 0;
  }
  // Where and as whom the command goes, read from the record once.
  DeviceTarget target = MakeTarget(job->camera, job->credentials, job->auth_cache, job->cancel);
  target.known_cameras = job->known_cameras;
  target.https_first = job->https_first;
  // A refusal of this camera's key is this job's to report only if it comes now.
  if (job->known_cameras && !target.MacText().empty()) job->known_cameras->ClearRefusal(target.MacText());
  // What the check compares with is taken before the command changes it. The check speaks
  // the camera's own protocol: ONVIF for a camera found by ONVIF alone.
  // A new password is always checked: only a login with it shows that the camera took it.
  const bool checking = (job->check || job->kind == CommandKind::SetPassword) && HasCheck(job->kind);
  CheckRequest check;
  if (checking) {
    check.credentials = target.credentials;  // the command's own account
    check.auth_cache = target.auth_cache;
    check.known_cameras = target.known_cameras;
    check.https_first = target.https_first;
    check.kind = job->kind;
    check.camera = &job->camera;
    check.addressing = job->addressing;
    check.new_address = job->new_address;
    check.new_mask = job->new_mask;
    check.time = job->time;
    check.cancel = job->cancel;
    if (job->kind == CommandKind::SetPassword && job->password) {
      const std::string* password = job->password->For(job->password_index);
      check.new_credentials.user = job->password->user;
      if (password) check.new_credentials.password = *password;
      check.new_credentials.plain_basic = target.credentials.plain_basic;
    }
    PrepareCheck(check, job->check_limits);
  }
  CommandResult result = RunDriver(driver, target, job);
  if (!CommandSucceeded(result) && job->known_cameras && !target.MacText().empty() &&
      job->known_cameras->Refusal(target.MacText()))
    result = CommandResult::kCertificateChanged;
  if (checking && CommandSucceeded(result) && !(job->cancel && job->cancel->load())) {
    if (job->receiver) job->receiver->CheckStarted(job->camera, result);
    // Once the command is done, the check ends on its own flag when it has one (whoever
    // cancels the batch raises both).
    if (job->stop_check) check.cancel = job->stop_check;
    CheckResult found = CheckCommand(check, job->check_limits);
    if (job->receiver) job->receiver->CheckFinished(job->camera, std::move(found));
  }
  Report(job, result);
  return 0;
}

std::vector<std::unique_ptr<CommandJob>> MakeCommandJobs(const std::vector<CameraRecord*>& cameras,
                                                         const CommandBatch& batch) {
  std::vector<std::unique_ptr<CommandJob>> jobs;
  uint32_t k = 0;
  for (CameraRecord* camera : cameras) {
    if (!camera) continue;
    auto job = std::make_unique<CommandJob>();
    job->receiver = batch.receiver;
    job->log_receiver = batch.log_receiver;
    job->cancel = batch.cancel;
    job->stop_check = batch.stop_check;
    job->kind = batch.kind;
    job->camera = *camera;
    if (batch.credentials) job->credentials = batch.credentials->For(*camera);
    job->auth_cache = batch.auth_cache;
    job->known_cameras = batch.known_cameras;
    job->https_first = batch.https_first;
    job->data = batch.data;
    job->data_length = batch.data_length;
    job->check = batch.check;
    job->check_limits = batch.check_limits;
    if (batch.kind == CommandKind::SetIp && batch.settings) {
      ORV_ASSERT(k < batch.settings->size(), "an address plan has a setting for every camera");
      const AddressSetting& own = (*batch.settings)[k];
      job->addressing = own.addressing;
      job->new_address = own.address;
      job->new_mask = own.mask;
      job->new_gateway = own.gateway;
    } else if (batch.kind == CommandKind::SetIp) {
      job->addressing = batch.addressing;
      job->new_address = HostToNet(batch.first_address + k);  // wraps at 2^32
      job->new_mask = batch.mask;
      job->new_gateway = batch.gateway;
    }
    if (batch.kind == CommandKind::SetPassword) {
      job->password = batch.password;
      job->password_index = k;
    }
    if (batch.kind == CommandKind::SetTime) job->time = batch.time;
    ++k;
    jobs.push_back(std::move(job));
  }
  return jobs;
}

std::string ResultText(CommandResult result) {
  switch (result) {
    case CommandResult::kSuccess:
      return "Success";
    case CommandResult::kFail:
      return "Fail";
    case CommandResult::kHttpOk:
      return "HTTP Status OK (200)";
    case CommandResult::kHttpFail:
      return "FAIL";
    case CommandResult::kNotAvailable:
      return "Not Available";
    case CommandResult::kUnauthorized:
      return kUnauthorizedText;
    case CommandResult::kBasicRefused:
      return kBasicRefusedText;
    case CommandResult::kMacMismatch:
      return kMacMismatchText;
    case CommandResult::kCertificateChanged:
      return kCertificateChangedText;
    case CommandResult::kNotStarted:
      return "not started";
  }
  return "Fail";
}

bool CommandSucceeded(CommandResult result) {
  return result == CommandResult::kSuccess || result == CommandResult::kHttpOk;
}

namespace {

bool CheckRan(const CheckResult* check) { return check && check->outcome != CheckOutcome::kNone; }

}  // namespace

bool OutcomeAsAsked(CommandResult result, const CheckResult* check) {
  return CommandSucceeded(result) && (!CheckRan(check) || check->outcome == CheckOutcome::kVerified);
}

std::string OutcomeText(CommandResult result, const CheckResult* check) {
  std::string text = ResultText(result);
  if (CommandSucceeded(result) && CheckRan(check) && check->outcome != CheckOutcome::kVerified)
    text += std::string(", ") + CheckOutcomeWord(check->outcome);
  return text;
}

std::string OutcomeReason(CommandResult result, const CheckResult* check) {
  switch (result) {
    case CommandResult::kSuccess:
    case CommandResult::kHttpOk:
      if (CheckRan(check) && check->outcome != CheckOutcome::kVerified)
        return std::string("the check: ") + CheckOutcomeWord(check->outcome);
      return {};
    case CommandResult::kFail:
      return "the camera refused the command or did not answer";
    case CommandResult::kHttpFail:
      return "the camera answered FAIL";
    case CommandResult::kNotAvailable:
      return "no answer, or an HTTP status other than 200";
    case CommandResult::kUnauthorized:
      return "the camera refused the credentials";
    case CommandResult::kBasicRefused:
      return "the camera takes only Basic over plain HTTP, and it was not allowed (no password was sent)";
    case CommandResult::kMacMismatch:
      return "another MAC answers at the camera's address (nothing was sent)";
    case CommandResult::kCertificateChanged:
      return "the camera's HTTPS key is not the pinned one (nothing was sent)";
    case CommandResult::kNotStarted:
      return "not started: the batch stopped after its failures";
  }
  return "the command failed";
}

}  // namespace orv
