#include "protocols/http/HttpCommandDriver.h"

#include <cstdlib>

#include "base/AsciiText.h"
#include "net/HttpClient.h"
#include "protocols/http/HttpCommand.h"

namespace orv {

FreeCommandOutcome HttpCommandDriver::SendCommand(const DeviceTarget& target, std::string_view command) const {
  FreeCommandOutcome out;
  out.log = target.address;
  if (HasControlCharacter(command)) {
    // A CR or LF in the path would end the request line and let the text write headers or
    // a second request of its own: such a command is never sent.
    out.log += " : Not sent: the command holds a control character\r\n";
  } else {
    CHttpClient client;
    UseTarget(client, target);
    client.SetBodyCap(kHttpCommandBodyCap);
    if (client.Perform(HttpCommandUrl(target.BaseUrl(), command), REQUEST_GET, 0, kCommandReceiveLimitMs,
                       kCommandRepeatCount)) {
      out.log += " : Connected\r\n";
      const long status = std::strtol(client.GetStatusText().c_str(), nullptr, 10);
      out.result = status == 200 ? CommandResult::kHttpOk : CommandResult::kNotAvailable;
      const std::string body = NormaliseLineEnds(client.GetBodyText());
      out.log += client.GetHeaderText();
      out.log += body;
      if (EqualsIgnoringCase(body, "FAIL\r\n") || EqualsIgnoringCase(body, "FAIL"))
        out.result = CommandResult::kHttpFail;
    } else if (client.Unauthorized()) {
      out.log += std::string(" : ") + kUnauthorizedText + "\r\n";
      out.result = CommandResult::kUnauthorized;
    } else if (client.BasicRefused()) {
      out.log += std::string(" : ") + kBasicRefusedText + " (" + client.FailureReason() + ")\r\n";
      out.result = CommandResult::kBasicRefused;
    } else {
      // The reason beside the word: a refused connection, a silent camera, ...
      out.log += " : Not Available (" + client.FailureReason() + ")\r\n";
    }
    client.Close();
  }
  out.log += kCommandLogSeparator;
  return out;
}

}  // namespace orv
