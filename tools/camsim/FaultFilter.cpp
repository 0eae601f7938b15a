#include "FaultFilter.h"

namespace camsim {

bool NeverAnswers(const SimCamera& camera) { return camera.http == HttpMode::kSilent; }

std::optional<HttpAnswer> FixedStatus(const SimCamera& camera) {
  if (camera.http_status == 200) return std::nullopt;
  HttpAnswer answer;
  answer.status = camera.http_status;
  answer.body = ReasonPhrase(camera.http_status) + "\r\n";
  return answer;
}

void Spoil(const SimCamera& camera, HttpAnswer& answer) {
  if (camera.http == HttpMode::kFail && answer.status == 200) answer.body = "FAIL";
}

Framing FramingOf(const SimCamera& camera) {
  switch (camera.http) {
    case HttpMode::kChunked:
      return Framing::kChunked;
    case HttpMode::kNoLength:
      return Framing::kUntilClose;
    case HttpMode::kCut:
      return Framing::kCutInHalf;
    default:
      return Framing::kContentLength;
  }
}

DeliveryPlan DeliveryOf(const SimCamera& camera) {
  // Each mode's own default pace when the camera names none.
  const auto delay = [&camera](int fallback) { return camera.http_delay_ms < 0 ? fallback : camera.http_delay_ms; };
  switch (camera.http) {
    case HttpMode::kSlow:
      return {Delivery::kLate, delay(2000)};
    case HttpMode::kSplit:
      return {Delivery::kSplit, delay(200)};
    case HttpMode::kTrickle:
      return {Delivery::kTrickle, delay(1000)};
    case HttpMode::kTrickleBody:
      return {Delivery::kTrickleBody, delay(1000)};
    case HttpMode::kEndless:
      return {Delivery::kEndless, 0};
    default:
      return {Delivery::kAtOnce, 0};
  }
}

}  // namespace camsim
