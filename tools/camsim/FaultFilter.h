#pragma once
// The misbehaviours a camera's web server is configured with (http=, status=), applied
// around the route table: before the routes (a camera that answers everything with one
// status, or nothing at all), after them (a good answer spoiled), in the encoding (the body
// framed wrongly) and in the delivery (slow, split, trickled, endless). No sockets here:
// the web server carries out the delivery it is told.

#include <optional>

#include "HttpExchange.h"
#include "HttpResources.h"
#include "SimCamera.h"

namespace camsim {

// Before the routes. True: the camera takes the request and never answers (the request
// is logged all the same).
bool NeverAnswers(const SimCamera& camera);
// Before the routes: the configured status answers every request; no route runs.
std::optional<HttpAnswer> FixedStatus(const SimCamera& camera);
// After the routes: what the camera makes of a good answer.
void Spoil(const SimCamera& camera, HttpAnswer& answer);
// How the camera frames its body.
Framing FramingOf(const SimCamera& camera);

// How the encoded answer leaves.
enum class Delivery {
  kAtOnce,       // head and body in one write
  kLate,         // all of it after `delay_ms`
  kSplit,        // the head at once, the body after `delay_ms`
  kTrickle,      // one byte every `delay_ms`
  kTrickleBody,  // the head at once, then the body one byte every `delay_ms`
  kEndless,      // a head without length, then a body that never ends
};
struct DeliveryPlan {
  Delivery delivery = Delivery::kAtOnce;
  int delay_ms = 0;
};
DeliveryPlan DeliveryOf(const SimCamera& camera);

}  // namespace camsim
