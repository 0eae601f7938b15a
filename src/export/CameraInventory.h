#pragma once
// Camera lists kept as files, and what changed between two of them. The file is the JSON
// of `orvandel-cli discover --json`, which the windows' "Save list…" writes too: an array
// of one object per camera. An inventory document, an object whose "cameras" member is
// such an array (with the collecting host, the time and the adapters beside it), is read
// the same way.
//
// A list read back is outside input: its size and its number of cameras are bounded, it is
// parsed as a stream of events (nlohmann-json's SAX parser), so no document tree of an
// unbounded file is ever built, and a bad file is reported with the line (and column) of
// the fault. Cameras are matched by MAC: a record without one (no "mac", or all zeros) can
// be matched with nothing, so it is counted and left out of the comparison; a MAC that two
// records of one file claim makes the file unusable for a comparison by MAC, and is
// refused with both lines.
//
// Plain functions on the calling thread.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "model/CameraRecord.h"

namespace orv {

// "ok", "other sender" (the reply came from another address than the one it names: no
// request unless the user names it) or "never" (an address that is never contacted).
const char* AddressCheckText(AddressTrust trust);

// The cameras as the JSON array that `discover --json` prints, in the order given.
void WriteCameraListJson(std::ostream& out, const std::vector<CameraRecord*>& cameras);

// An inventory document: one site's discovery as one JSON object, for a script that merges
// many sites: "format" ("orvandel-inventory"), "version" (kInventoryVersion), "host" (the
// collecting host's name), "collected" (UTC, RFC 3339, to the second), "adapters" (each
// with its interface "name", "address" and "mask") and "cameras", the array that
// WriteCameraListJson writes. A reader ignores the members it does not know; a change that
// a reader must know of raises the version.
inline constexpr int kInventoryVersion = 1;
struct InventoryAdapter {
  std::string name;  // the interface ("eth0"); empty when it has none
  std::string address;
  std::string mask;
};
struct InventoryHeader {
  std::string host;
  std::string collected;  // "2027-01-03T20:55:03Z"
  std::vector<InventoryAdapter> adapters;
};
void WriteInventoryJson(std::ostream& out, const InventoryHeader& header, const std::vector<CameraRecord*>& cameras);
// "2027-01-03T20:55:03Z" of a time in seconds since the epoch.
std::string Rfc3339Utc(long long seconds_since_epoch);

// The same into the file at `path`, whole or not at all (ReplaceWholeFile in
// export/TextExportFile.h): a failure leaves the file as it was.
bool WriteCameraListFile(const std::string& path, const std::vector<CameraRecord*>& cameras,
                         std::string* error = nullptr);

// What a comparison reads of one camera.
struct InventoryCamera {
  std::string mac;  // as FormatMac writes it: "00:1A:2B:3C:4D:5E"
  std::string ip_address;
  std::string name;
  std::string model;
  std::string firmware_version;
  size_t line = 0;  // where its object begins in the file (1 first); 0 when not from a file
};

struct Inventory {
  std::vector<InventoryCamera> cameras;  // those with a MAC, in the file's order
  size_t without_mac = 0;                // records without one, left out
};

constexpr size_t kInventoryMaxBytes = size_t{64} << 20;
constexpr size_t kInventoryMaxCameras = 100000;
constexpr int kInventoryMaxDepth = 32;  // nesting of arrays and objects

// Reads a list's text. False with `error` set ("line 3, column 7: ...") when it is no JSON,
// no array of cameras (nor an object with a "cameras" array), has a camera that is no
// object, a "mac", "ip_address", "name", "model" or "firmware_version" that is no string,
// a "mac" that is no MAC address, a MAC twice, more than kInventoryMaxCameras cameras or
// nesting deeper than kInventoryMaxDepth. Other members are ignored.
bool ParseInventory(const std::string& text, Inventory& inventory, std::string& error);
// The same of a file: a regular file of at most kInventoryMaxBytes. `error` does not name
// the file (the caller does).
bool ReadInventoryFile(const std::string& path, Inventory& inventory, std::string& error);
// The cameras of a list in the program, as a file of them would read.
Inventory InventoryOf(const std::vector<CameraRecord*>& cameras);

// One field of a camera that differs: "firmware_version", "name" or "model".
struct FieldChange {
  std::string field;
  std::string old_value;
  std::string new_value;
};

// A camera of both lists that moved (another address) or changed (firmware, name, model).
struct CameraChange {
  InventoryCamera old_camera;
  InventoryCamera new_camera;
  bool moved = false;
  std::vector<FieldChange> fields;  // in the order firmware, name, model
};

struct InventoryDiff {
  std::vector<InventoryCamera> added;  // in the new list only
  std::vector<InventoryCamera> gone;   // in the old list only
  std::vector<CameraChange> changed;   // in both, moved or changed or both
  bool Equal() const { return added.empty() && gone.empty() && changed.empty(); }
};

// Each part sorted by MAC.
InventoryDiff CompareInventories(const Inventory& old_list, const Inventory& new_list);

// "firmware 3.2.1 → 3.3.0, name \"a\" → \"b\"": a change's fields for people (not escaped).
std::string DescribeFieldChanges(const std::vector<FieldChange>& fields);

}  // namespace orv
