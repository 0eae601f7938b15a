#include "ops/DeviceQueries.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "base/Ipv4.h"
#include "model/DeviceCredentials.h"
#include "net/HttpClient.h"

namespace orv {

namespace {

// What an unsuccessful probe of one port may have written.
void ClearProbedFields(CameraRecord& camera) {
  for (std::string* text : {&camera.name, &camera.model, &camera.serial_number, &camera.mac_text,
                            &camera.firmware_version, &camera.firmware_date, &camera.ip_mode})
    text->clear();
  std::fill(std::begin(camera.mac), std::end(camera.mac), uint8_t{0});
  camera.subnet_mask = camera.gateway = 0;
}

}  // namespace

bool HttpCameraQueries::ProbeAddress(CameraRecord& record, DiscoveryReceiver& receiver,
                                     const std::atomic<bool>* cancel) {
  // Each port of the record's list in turn (none: its own port) until one answers as a
  // camera; the record keeps that port (0 for 80, as a record without one), so every later
  // request goes there.
  // An HTTPS port's first query knows no MAC, so no pin can be checked before it (and it
  // carries no camera's own account, which is kept by MAC): the key it saw is judged
  // against the MAC its identity answer names before anything more is asked or the answer
  // believed. A key other than the one pinned for that MAC drops the answer: the camera is
  // listed by its address and MAC alone, "Not Available" with the refusal as the reason.
  // So a camera with a changed key gets that one identity GET (the default account) and
  // nothing else.
  std::vector<std::pair<uint16_t, bool>> ports;
  for (size_t i = 0; i < record.probe_ports.size(); ++i)
    if (record.probe_ports[i] != 0) ports.emplace_back(record.probe_ports[i], (record.probe_tls >> i) & 1u);
  if (ports.empty()) ports.emplace_back(record.http_port == 0 ? 80 : record.http_port, record.http_tls);
  for (const auto& [port, tls] : ports) {
    if (cancel && cancel->load()) return false;
    record.http_tls = tls;
    record.http_port = port == 80 && !tls ? 0 : port;
    CHttpClient client;
    client.SetCancelFlag(cancel);
    client.SetCredentials(credentials_.For(record));
    client.SetAuthCache(&auth_);
    client.SetKnownCameras(known_);
    bool answered = QueryCgiDeviceInfo(client, record);
    if (answered && tls && !client.LastExchangeSecure()) {
      // The identity named the MAC: the key is judged against it before anything more is
      // asked or believed; the next query checks the pin itself.
      KnownCameras own;
      const std::string mac = FormatKnownMac(record.mac);
      const std::string key = client.PresentedKey();
      const KeyJudgement judgement = JudgeCameraKey(known_ ? *known_ : own, false, mac, key, record.ip_address);
      if (judgement.verdict == KeyVerdict::kKeyChanged || judgement.verdict == KeyVerdict::kStoreError) {
        client.Close();
        const uint8_t told[6] = {record.mac[0], record.mac[1], record.mac[2],
                                 record.mac[3], record.mac[4], record.mac[5]};
        ClearProbedFields(record);
        std::copy(std::begin(told), std::end(told), std::begin(record.mac));
        CopyText(record.mac_text, mac);
        record.firmware_version = "Not Available";
        if (judgement.verdict == KeyVerdict::kKeyChanged) {
          record.firmware_reason = KeyChangedText(mac, judgement.pinned, key);
          if (known_) known_->NoteRefusal(KeyRefusal{mac, record.ip_address, judgement.pinned, key});
        } else {
          record.firmware_reason = "the camera's key could not be checked: " + judgement.error;
        }
        return receiver.DeliverCamera(std::make_unique<CameraRecord>(std::move(record))) != 0;
      }
      client.SetCameraMac(mac);
    }
    answered = answered && QueryCgiIpAddress(client, record);
    client.Close();
    if (answered) return receiver.DeliverCamera(std::make_unique<CameraRecord>(std::move(record))) != 0;
    const bool basic_refused = client.BasicRefused();
    const bool key_changed = client.KeyChanged();
    const std::string refused_mac = client.KeyChangedMac(), why = client.FailureReason();
    ClearProbedFields(record);
    if (key_changed) {
      // The key pinned at this address is not the one shown: nothing was sent, and the
      // camera is listed by its address and the pin's MAC, saying why.
      if (ParseMacBytes(refused_mac, record.mac)) CopyText(record.mac_text, FormatMac(record.mac));
      CopyText(record.firmware_version, "Not Available");
      record.firmware_reason = why;  // whole: both keys and how to accept the new one
      return receiver.DeliverCamera(std::make_unique<CameraRecord>(std::move(record))) != 0;
    }
    if (basic_refused) {
      // A camera that wants Basic over plain HTTP, which the user did not allow: it is there,
      // though it told nothing, and is listed by its address, saying why, so that the user
      // can give the word (a command's question, --allow-basic).
      CopyText(record.firmware_version, kBasicRefusedText);
      CopyText(record.firmware_reason, kBasicRefusedReason);
      return receiver.DeliverCamera(std::make_unique<CameraRecord>(std::move(record))) != 0;
    }
  }
  record.http_tls = false;
  return false;
}

void HttpCameraQueries::UseSession(CHttpClient& client, const CameraRecord& record,
                                   const std::atomic<bool>* cancel) const {
  client.SetCancelFlag(cancel);
  client.SetCredentials(credentials_.For(record));
  client.SetAuthCache(&auth_);
  client.SetCameraMac(FormatKnownMac(record.mac));
  client.SetKnownCameras(known_);
  client.SetHttpsFirst(https_first_ && https_first_->load());
}

void HttpCameraQueries::QueryFullInfo(CameraRecord& record, DiscoveryReceiver& receiver,
                                      const std::atomic<bool>* cancel) {
  // A camera on the PC's own subnet may find no room in the kernel's neighbour table (past
  // about a thousand of them): its query then waits until room may have come and is made
  // again, within the room's limit.
  uint32_t address = 0;
  const bool has_address = ParseStrictDottedHost(record.ip_address, address);
  bool answered = false;  // the firmware question had an HTTP answer (200 or a standing 401)
  for (;;) {
    if (has_address && !neighbours_.WaitForRoom(address, cancel)) {
      record.firmware_version = "Not Available";
      record.firmware_date.clear();
      if (!(cancel && cancel->load())) record.firmware_reason = kNoNeighbourRoomText;
      break;
    }
    CHttpClient client;
    UseSession(client, record, cancel);
    QueryPsiaDeviceInfo(client, record);
    client.Close();
    answered = record.firmware_reason.empty() && !client.LinkMacRefused() && !client.KeyChanged();
    // Another device answers at the camera's address: it was asked nothing, and the row says so.
    if (client.LinkMacRefused()) CopyText(record.identity_doubt, client.FailureReason());
    if (!has_address || !client.ConnectFailed() || !neighbours_.LackedEntry(address)) break;
    neighbours_.MarkFull();
  }
  receiver.CameraUpdated(CameraUpdate{record.id, 0, true, record.firmware_version, record.firmware_date,
                                      record.firmware_reason, record.identity_doubt});
  // Then its clock, one more question within the same limits, told on its own so that the
  // firmware never waits for it; only a camera that answered the firmware question is asked.
  if (!answered || (cancel && cancel->load())) return;
  CHttpClient client;
  // Challenge first: a camera that tells its time to anyone is sent no credentials.
  UseSession(client, record, cancel);
  const std::optional<int64_t> offset =
      ReadPsiaClock(client, CameraBaseUrl(record), kQueryConnectLimitMs, kQueryReceiveLimitMs);
  client.Close();
  if (!offset) return;
  CameraUpdate clock;
  clock.id = record.id;
  clock.clock = true;
  clock.clock_known = true;
  clock.clock_offset_s = *offset;
  record.clock_known = true;
  record.clock_offset_s = *offset;
  receiver.CameraUpdated(clock);
}

int RunUnicastProbe(QueryJob* job) {
  std::unique_ptr<QueryJob> owned(job);
  if (job->receiver) job->queries->ProbeAddress(job->camera, *job->receiver, job->cancel);
  return 0;
}

int RunFullInfoQuery(QueryJob* job) {
  std::unique_ptr<QueryJob> owned(job);
  // Without a receiver the job's record is completed all the same, and nobody is told.
  class Nobody final : public DiscoveryReceiver {
   public:
    bool IsNewCamera(const CameraRecord&) override { return false; }
    CameraId DeliverCamera(CameraRecordPtr) override { return 0; }
    void CameraUpdated(const CameraUpdate&) override {}
    void PassStarted(int) override {}
  } nobody;
  job->queries->QueryFullInfo(job->camera, job->receiver ? *job->receiver : nobody, job->cancel);
  return 0;
}

}  // namespace orv
