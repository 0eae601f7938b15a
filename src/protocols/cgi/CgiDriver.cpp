#include "protocols/cgi/CgiDriver.h"

#include <string>

#include "net/HttpClient.h"
#include "protocols/cgi/Cgi.h"

namespace orv {
namespace {

CommandResult Get(const DeviceTarget& target, const std::string& url) {
  CHttpClient client;
  UseTarget(client, target);
  client.SetBodyCap(kCommandBodyCap);
  const bool performed = client.Perform(url, REQUEST_GET, 0, kCommandReceiveLimitMs, kCommandRepeatCount);
  const CommandResult result = HttpCommandResult(client, CgiAnswerOk(performed, client.GetBodyText()));
  client.Close();
  return result;
}

}  // namespace

CommandResult CgiDriver::FactoryReset(const DeviceTarget& target) const {
  return Get(target, target.BaseUrl() + kCgiFactoryResetPath);
}

SetAddressOutcome CgiDriver::SetAddress(const DeviceTarget& target, const AddressSetting& setting) const {
  return {
      Get(target, SetIpCgiUrl(target.BaseUrl(), setting.addressing, setting.address, setting.mask, setting.gateway)),
      false};
}

}  // namespace orv
