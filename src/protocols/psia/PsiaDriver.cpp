#include "protocols/psia/PsiaDriver.h"

#include <openssl/crypto.h>

#include <string>
#include <vector>

#include "net/HttpClient.h"
#include "protocols/psia/Psia.h"

namespace orv {

CommandResult PsiaDriver::Reboot(const DeviceTarget& target) const {
  CHttpClient client;
  UseTarget(client, target);
  client.SetBodyCap(kCommandBodyCap);
  const bool performed =
      client.Perform(target.BaseUrl() + kPsiaRebootPath, REQUEST_PUT, 0, kCommandReceiveLimitMs, kCommandRepeatCount);
  const CommandResult result = HttpCommandResult(client, PsiaStatusOk(performed, client.GetBodyText()));
  client.Close();
  return result;
}

CommandResult PsiaDriver::UpdateFirmware(const DeviceTarget& target, std::span<const uint8_t> image,
                                         const UploadProgress& progress) const {
  CHttpClient client;
  UseTarget(client, target);
  client.SetBodyCap(kCommandBodyCap);
  client.SetBody(image.data(), static_cast<int32_t>(image.size()));
  int told = -1;  // lives as long as the client that calls the progress function
  if (progress) {
    client.SetProgressFunction([&progress, &told](size_t sent, size_t total) {
      const int percent = total ? static_cast<int>(sent * 100 / total) : 100;
      if (percent == told) return;
      told = percent;
      progress(percent);
    });
  }
  const bool performed = client.Perform(target.BaseUrl() + kPsiaUpdateFirmwarePath, REQUEST_PUT, 0,
                                        kFirmwareReceiveLimitMs, kCommandRepeatCount);
  const CommandResult result = HttpCommandResult(client, PsiaStatusOk(performed, client.GetBodyText()));
  client.Close();
  return result;
}

CommandResult PsiaDriver::SetPassword(const DeviceTarget& target, const PasswordSetting& setting) const {
  if (setting.user.empty() || setting.password.empty()) return CommandResult::kFail;
  // One client for both exchanges: the list's GET learns the scheme (and, with HTTPS first,
  // the port) that the PUT then uses.
  CHttpClient client;
  UseTarget(client, target);
  client.SetBodyCap(kCommandBodyCap);
  const std::string users_url = target.BaseUrl() + kPsiaUsersPath;
  if (!client.Perform(users_url, REQUEST_GET, 0, kCommandReceiveLimitMs, kCommandRepeatCount))
    return HttpCommandResult(client, false);
  // The new password is readable in the body: over plain HTTP only with the user's word.
  if (!client.LastExchangeSecure() && !setting.plain_http) return CommandResult::kFail;
  std::vector<PsiaUser> users;
  if (!ParsePsiaUserList(client.GetBodyText(), users)) return CommandResult::kFail;
  const PsiaUser* account = nullptr;
  for (const PsiaUser& u : users)
    if (u.user_name == setting.user) account = &u;
  if (!account) return CommandResult::kFail;  // not one of the camera's users: nothing sent

  std::string document = BuildPsiaUser(account->id, account->user_name, setting.password);
  UrlParts parts;
  bool performed = false;
  if (CHttpClient::SplitUrl(users_url + "/" + account->id, parts)) {
    HttpRequest request;
    request.method = "PUT";
    request.content_type = "application/xml; charset=UTF-8";
    request.body = reinterpret_cast<const uint8_t*>(document.data());
    request.body_length = static_cast<int64_t>(document.size());
    performed = client.PerformRequest(parts, request, AuthPolicy::VendorHttp(), 0, kCommandReceiveLimitMs,
                                      kCommandRepeatCount) == AuthNegotiator::Outcome::kAnswered &&
                client.GetStatusText().rfind("200", 0) == 0;
  }
  OPENSSL_cleanse(document.data(), document.size());
  const CommandResult result = HttpCommandResult(client, PsiaStatusOk(performed, client.GetBodyText()));
  client.Close();
  return result;
}

namespace {

// One PUT of `document` to `path`; the answer's status document judges it.
CommandResult PutDocument(const DeviceTarget& target, const char* path, const std::string& document) {
  CHttpClient client;
  UseTarget(client, target);
  client.SetBodyCap(kCommandBodyCap);
  client.SetBody(reinterpret_cast<const uint8_t*>(document.data()), static_cast<int32_t>(document.size()));
  const bool performed =
      client.Perform(target.BaseUrl() + path, REQUEST_PUT, 0, kCommandReceiveLimitMs, kCommandRepeatCount);
  const CommandResult result = HttpCommandResult(client, PsiaStatusOk(performed, client.GetBodyText()));
  client.Close();
  return result;
}

}  // namespace

CommandResult PsiaDriver::SetTime(const DeviceTarget& target, const TimeSetting& setting) const {
  if (!setting.ntp) {
    // The PC's time as the request is made, to the nearest second.
    const int64_t now_s = (NowUtcMs() + 500) / 1000;
    return PutDocument(target, kPsiaTimePath, BuildPsiaTime("manual", now_s));
  }
  if (setting.servers.empty()) return CommandResult::kFail;
  const CommandResult servers = PutDocument(target, kPsiaNtpServersPath, BuildPsiaNtpServers(setting.servers));
  if (servers != CommandResult::kSuccess) return servers;
  return PutDocument(target, kPsiaTimePath, BuildPsiaTime("NTP", std::nullopt));
}

}  // namespace orv
