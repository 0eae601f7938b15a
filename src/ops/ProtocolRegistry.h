#pragma once
// Which protocol carries each device command, by the way the camera was found: a table with
// one line per origin, naming the driver of every command kind. Adding a protocol is its
// folder under protocols/ (a CameraDriver) and a line here; a new command is a column.
//
// Threads: the table and its drivers are constant; any thread may read them at any time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ops/DeviceCommands.h"
#include "protocols/CameraDriver.h"

namespace orv {

inline constexpr size_t kCommandKindCount = 7;

// One way a camera is found (ORIGIN_*), and the driver of each command kind, indexed by the
// kind's value.
struct ProtocolLine {
  Origin origin = Origin::kBroadcast;
  std::array<const CameraDriver*, kCommandKindCount> drivers{};
};

// The table, one line per origin.
std::span<const ProtocolLine> ProtocolTable();

// The driver of `kind` for a camera found by `origin`; an origin without a line of its own
// is served as one found by broadcast.
const CameraDriver& DriverFor(Origin origin, CommandKind kind);

}  // namespace orv
