#include "ops/DeviceQueries.h"

#include <algorithm>
#include <iterator>
#include <memory>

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
  std::vector<uint16_t> ports;
  for (uint16_t port : record.probe_ports)
    if (port != 0) ports.push_back(port);
  if (ports.empty()) ports.push_back(record.http_port == 0 ? 80 : record.http_port);
  for (uint16_t port : ports) {
    if (cancel && cancel->load()) return false;
    record.http_port = port == 80 ? 0 : port;
    CHttpClient client;
    client.SetCancelFlag(cancel);
    client.SetCredentials(credentials_.For(record));
    client.SetAuthCache(&auth_);
    const bool answered = QueryCgiDeviceInfo(client, record) && QueryCgiIpAddress(client, record);
    client.Close();
    if (answered) return receiver.DeliverCamera(std::make_unique<CameraRecord>(std::move(record))) != 0;
    ClearProbedFields(record);
  }
  return false;
}

void HttpCameraQueries::QueryFullInfo(CameraRecord& record, DiscoveryReceiver& receiver,
                                      const std::atomic<bool>* cancel) {
  // A camera on the PC's own subnet may find no room in the kernel's neighbour table (past
  // about a thousand of them): its query then waits until room may have come and is made
  // again, within the room's limit.
  uint32_t address = 0;
  const bool has_address = ParseStrictDottedHost(record.ip_address, address);
  for (;;) {
    if (has_address && !neighbours_.WaitForRoom(address, cancel)) {
      record.firmware_version = "Not Available";
      record.firmware_date.clear();
      if (!(cancel && cancel->load())) record.firmware_reason = kNoNeighbourRoomText;
      break;
    }
    CHttpClient client;
    client.SetCancelFlag(cancel);
    client.SetCredentials(credentials_.For(record));
    client.SetAuthCache(&auth_);
    client.SetCameraMac(FormatKnownMac(record.mac));
    QueryPsiaDeviceInfo(client, record);
    client.Close();
    if (!has_address || !client.ConnectFailed() || !neighbours_.LackedEntry(address)) break;
    neighbours_.MarkFull();
  }
  receiver.CameraUpdated(
      CameraUpdate{record.id, 0, true, record.firmware_version, record.firmware_date, record.firmware_reason});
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
