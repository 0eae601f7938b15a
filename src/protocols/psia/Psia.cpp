#include "protocols/psia/Psia.h"

#include <string>

#include "net/HttpClient.h"
#include "protocols/CameraHttp.h"

namespace orv {

void QueryPsiaDeviceInfo(CHttpClient& client, CameraRecord& camera) {
  std::string version = "Not Available";
  std::string date;
  std::string reason;
  client.SetBodyCap(kQueryBodyCap);
  if (client.Perform(CameraBaseUrl(camera) + kPsiaDeviceInfoPath, REQUEST_GET, kQueryConnectLimitMs,
                     kQueryReceiveLimitMs, 3)) {
    const std::string& body = client.GetBodyText();
    version = XmlElementText(body, "<firmwareVersion>", "</firmwareVersion>");
    date = XmlElementText(body, "<firmwareReleasedDate>", "</firmwareReleasedDate>");
  } else if (client.Unauthorized()) {
    version = kUnauthorizedText;
  } else if (client.BasicRefused()) {
    version = kBasicRefusedText;
    reason = client.FailureReason();
  } else {
    reason = client.FailureReason();
  }
  CopyText(camera.firmware_version, version);
  CopyText(camera.firmware_date, date);
  CopyText(camera.firmware_reason, reason);
}

bool PsiaStatusOk(bool performed, std::string_view body) {
  if (!performed) return false;
  bool found = false;
  const std::string code = XmlElementText(body, "<statusCode>", "</statusCode>", &found);
  return found && code == "1";
}

}  // namespace orv
