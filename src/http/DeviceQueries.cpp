// Placeholder until the HTTP client lands: every probe fails, every firmware query reports
// "Not Available". Replaced by the real queries.
#include "http/DeviceQueries.h"

#include <cstdio>

namespace orv {

std::string CameraBaseUrl(const CameraRecord& camera) {
  std::string url = "http://";
  url += camera.ip_address;
  if (camera.http_port != 0 && camera.http_port != 80) url += ":" + std::to_string(camera.http_port);
  return url;
}

int RunUnicastProbe(QueryJob* job) {
  delete job;
  return 0;
}

int RunFullInfoQuery(QueryJob* job) {
  CopyText(job->camera->firmware_version, "Not Available");
  CopyText(job->camera->firmware_date, "");
  if (job->window) job->window->CameraUpdated(job->camera);
  delete job;
  return 0;
}

}  // namespace orv
